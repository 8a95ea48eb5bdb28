/*
 * Declares the rule on waivers without effect; it has the same shape as the other rules, although
 * its `check` yields no findings itself.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::unused_waiver {

class UnusedWaiver final : public registry::Rule {
 public:
  std::string_view name() const override { return "unused-waiver"; }
  std::string_view summary() const override { return "remove waivers that no longer suppress anything"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::unused_waiver
