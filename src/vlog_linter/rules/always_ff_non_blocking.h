/*
 * Declares the rule that flags blocking assignments in `always_ff`; it keeps the base class's
 * default_on() and fix(), so it is on by default without fixes.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::always_ff_non_blocking {

class AlwaysFfNonBlocking final : public registry::Rule {
 public:
  std::string_view name() const override { return "always-ff-non-blocking"; }
  std::string_view summary() const override { return "assign with `<=` inside always_ff"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::always_ff_non_blocking
