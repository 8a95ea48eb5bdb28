#pragma once

// Stretches of a file copied verbatim: format-off regions between the line
// comments "// tarvek: off" and "// tarvek: on" (or "verilog_format: off" /
// "verilog_format: on"), recognised before an item or before the closing
// keyword of the file, module, interface, package and generate scopes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vlog_parser/tree/ast.h"

namespace vlog_formatter::fence {

// The text from `start` to `end` is copied verbatim at the comment or item
// that starts at `anchor`.
struct Region {
  std::uint32_t anchor = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  friend bool operator==(const Region&, const Region&) = default;
};

// false for an "off" comment, true for an "on" comment, nullopt otherwise.
std::optional<bool> fence_of(std::string_view comment);

// The format-off regions of a parsed file, sorted by anchor, none overlapping.
std::vector<Region> collect(std::string_view text, const vlog_parser::ast::SourceFile& file);

}  // namespace vlog_formatter::fence
