/*
 * Declares the rule against blanks at line ends, which is on by default.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::no_trailing_whitespace {

class NoTrailingWhitespace final : public registry::Rule {
 public:
  std::string_view name() const override { return "no-trailing-whitespace"; }
  std::string_view summary() const override { return "no whitespace at the end of a line"; }
  std::string_view doc() const override;
  // This speaks for the fixes that are attached; a finding on blanks after a directive's closing
  // backslash comes without one.
  std::optional<violation::Applicability> fix() const override { return violation::Applicability::Safe; }
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::no_trailing_whitespace
