/*
 * Declares the module naming rule; default_on() returns false, so default_rules() leaves it out,
 * though all_rules() and rule_by_name() can still provide it.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::module_name_style {

class ModuleNameStyle final : public registry::Rule {
 public:
  std::string_view name() const override { return "module-name-style"; }
  std::string_view summary() const override { return "name modules in lower_snake_case"; }
  std::string_view doc() const override;
  bool default_on() const override { return false; }
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::module_name_style
