/*
 * Answers positional questions about raw text by binary search, finding the first range that ends
 * after an offset and testing that one alone.
 */
#include "vlog_linter/rules/text_lines.h"

#include <algorithm>

namespace vlog_linter::rules::text_lines {

bool overlaps_string(std::span<const context::TextRange> strings, context::TextRange run) {
  // Token order makes the ranges sorted by start and by end alike.
  const auto it =
      std::upper_bound(strings.begin(), strings.end(), run.start,
                       [](std::uint32_t offset, const context::TextRange& s) { return offset < s.end; });
  // Ends are exclusive: for a string at 10 to 20, runs 5 to 10 and 20 to 25 both miss it.
  return it != strings.end() && it->start < run.end;
}

bool inside_directive(std::span<const vlog_parser::token::Token> tokens, std::uint32_t offset) {
  const auto it =
      std::upper_bound(tokens.begin(), tokens.end(), offset,
                       [](std::uint32_t o, const vlog_parser::token::Token& t) { return o < t.end; });
  return it != tokens.end() && it->start <= offset && it->kind == vlog_parser::token::TokenKind::Directive;
}

}  // namespace vlog_linter::rules::text_lines
