/*
 * Declares the rule that asks for a default branch in every case; it is on by default and, as
 * fix() is not overridden, its findings advertise no fixes.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::case_missing_default {

class CaseMissingDefault final : public registry::Rule {
 public:
  std::string_view name() const override { return "case-missing-default"; }
  std::string_view summary() const override { return "give every case statement a default branch"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::case_missing_default
