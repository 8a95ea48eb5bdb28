/*
 * Declares the rule on enum typedef names; it is on by default through the base class, and it
 * offers no fixes since fix() is not overridden.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::enum_name_style {

class EnumNameStyle final : public registry::Rule {
 public:
  std::string_view name() const override { return "enum-name-style"; }
  std::string_view summary() const override {
    return "name enum typedefs in lower_snake_case ending in _e or _t";
  }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::enum_name_style
