/*
 * Declares the single-driver rule; default_on() returns false, so default_rules() leaves it out
 * and it has to be asked for by name or through all_rules().
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::multiply_driven {

class MultiplyDriven final : public registry::Rule {
 public:
  std::string_view name() const override { return "multiply-driven"; }
  std::string_view summary() const override { return "give a variable exactly one driver"; }
  std::string_view doc() const override;
  bool default_on() const override { return false; }
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::multiply_driven
