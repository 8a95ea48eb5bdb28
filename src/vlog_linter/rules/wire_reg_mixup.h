/*
 * Declares the rule against `reg` in SystemVerilog files, with its identifier and summary inline
 * and its long text and `check` defined out of line.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::wire_reg_mixup {

class WireRegMixup final : public registry::Rule {
 public:
  std::string_view name() const override { return "wire-reg-mixup"; }
  std::string_view summary() const override { return "use `logic` instead of `reg` in SystemVerilog files"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::wire_reg_mixup
