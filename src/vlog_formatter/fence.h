#pragma once

// Stretches of a file copied verbatim: format-off regions between the line
// comments "// tarvek: off" and "// tarvek: on" (or "verilog_format: off" /
// "verilog_format: on"), recognised before an item or before the closing
// keyword of the file, module, interface, package and generate scopes.

#include <cstdint>
#include <optional>
#include <span>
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

// The start of the line of `offset` when only white space precedes it there, else `offset`.
std::uint32_t line_start(std::string_view text, std::uint32_t offset);

// `offset` moved past the comments that follow it on the same line.
std::uint32_t with_trailing_comments(std::string_view text, std::uint32_t offset);

// The scanning steps of `collect`: regions of one scope, then of the scopes inside its items.
void scan_scope(std::string_view text, std::span<const vlog_parser::ast::Item> items,
                std::span<const vlog_parser::ast::Comment> end_comments, std::vector<Region>& out);
void scan_nested(std::string_view text, const vlog_parser::ast::Item& item, std::vector<Region>& out);

// The region of a sorted list that holds `offset`: the first whose end lies
// after it, when its anchor is at or before it.
const Region* region_at(std::span<const Region> regions, std::uint32_t offset);

}  // namespace vlog_formatter::fence
