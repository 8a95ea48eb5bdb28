#pragma once

#include <optional>
#include <string_view>

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::parameter_name_style {

inline constexpr std::string_view kId = "parameter-name-style";

class ParameterNameStyle final : public registry::Rule {
 public:
  std::string_view name() const override { return kId; }
  std::string_view summary() const override { return "name parameters in CamelCase or ALL_CAPS"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

// The finding for a parameter `param` declared with `keyword` ("parameter"
// or "localparam"), unless the name is CamelCase, ALL_CAPS or escaped.
std::optional<violation::Violation> report(std::string_view param, violation::TextRange range,
                                           std::string_view keyword);

}  // namespace vlog_linter::rules::parameter_name_style
