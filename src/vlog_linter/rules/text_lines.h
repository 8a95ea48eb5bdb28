#pragma once

// Helpers of the rules that judge the raw text line by line.

#include <span>

#include "vlog_linter/context.h"

namespace vlog_linter::rules::text_lines {

// True when `run` overlaps one of `strings` (sorted, disjoint ranges):
// whitespace inside string literals is data.
bool overlaps_string(std::span<const context::TextRange> strings, context::TextRange run);

// True when `offset` lies inside a directive token of `tokens` (in text order).
bool inside_directive(std::span<const vlog_parser::token::Token> tokens, std::uint32_t offset);

// The start offset of 1-based line `line` of the context's line index.
inline std::uint32_t line_start(const context::LintContext& ctx, std::uint32_t line) {
  return ctx.line_index->line_starts()[line - 1];
}

// The number of lines of the context's text.
inline std::uint32_t line_count(const context::LintContext& ctx) {
  return static_cast<std::uint32_t>(ctx.line_index->line_starts().size());
}

}  // namespace vlog_linter::rules::text_lines
