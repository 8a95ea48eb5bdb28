#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::no_tabs {

class NoTabs final : public registry::Rule {
 public:
  std::string_view name() const override { return "no-tabs"; }
  std::string_view summary() const override { return "use spaces, not tabs"; }
  std::string_view doc() const override;
  std::optional<violation::Applicability> fix() const override { return violation::Applicability::Safe; }
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

// The runs of consecutive tabs of one line, in order, as absolute ranges.
class TabRuns {
 public:
  TabRuns(std::string_view line, std::uint32_t line_start) : line_(line), line_start_(line_start) {}

  // The next run; none after the last.
  std::optional<violation::TextRange> next();

 private:
  std::string_view line_;
  std::uint32_t line_start_;
  std::size_t pos_ = 0;
};

inline TabRuns tab_runs(std::string_view line, std::uint32_t line_start) { return {line, line_start}; }

}  // namespace vlog_linter::rules::no_tabs
