/*
 * Declares the rule that flags `<=` in `always_comb`; it overrides neither default_on() nor fix(),
 * so it is on by default and advertises no fixes.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::always_comb_blocking {

class AlwaysCombBlocking final : public registry::Rule {
 public:
  std::string_view name() const override { return "always-comb-blocking"; }
  std::string_view summary() const override { return "assign with `=` inside always_comb"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::always_comb_blocking
