#pragma once

// The scanning steps behind `fence::collect`, and the offsets the layout
// reads around copied text.

#include <cstdint>
#include <span>
#include <string_view>

#include "vlog_formatter/fence.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_formatter::fence {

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
