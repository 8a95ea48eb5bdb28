/*
 * Declares the rule for signals that are read without being driven; `default_on` returns false,
 * and the long text and `check` are defined out of line.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::undriven_net {

class UndrivenNet final : public registry::Rule {
 public:
  std::string_view name() const override { return "undriven-net"; }
  std::string_view summary() const override { return "drive a signal that something reads"; }
  std::string_view doc() const override;
  bool default_on() const override { return false; }
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::undriven_net
