/*
 * Declares the rule for signals that have no use at all; `default_on` returns false, and the long
 * text and `check` are defined out of line.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::unused_signal {

class UnusedSignal final : public registry::Rule {
 public:
  std::string_view name() const override { return "unused-signal"; }
  std::string_view summary() const override { return "delete a signal nothing uses"; }
  std::string_view doc() const override;
  bool default_on() const override { return false; }
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::unused_signal
