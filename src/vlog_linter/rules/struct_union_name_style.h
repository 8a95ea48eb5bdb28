/*
 * Declares the rule for names of struct and union typedefs, with its identifier and summary inline
 * and its long text and `check` defined out of line.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::struct_union_name_style {

class StructUnionNameStyle final : public registry::Rule {
 public:
  std::string_view name() const override { return "struct-union-name-style"; }
  std::string_view summary() const override {
    return "name struct and union typedefs in lower_snake_case ending in _t";
  }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::struct_union_name_style
