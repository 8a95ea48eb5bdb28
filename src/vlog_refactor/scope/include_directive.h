#pragma once

// Include directives as the lexer leaves them: one directive token holding
// the directive's word and what it names.

#include <optional>
#include <string_view>

#include "vlog_parser/lexer/token.h"

namespace vlog_refactor::scope {

// Whether `t` is an include directive.
inline bool is_include(const vlog_parser::token::Token& t) {
  return t.kind == vlog_parser::token::TokenKind::Directive && t.text.starts_with("`include");
}

// The file an include directive (or a line that starts with one) names,
// between its quotes or angle brackets; none when it names it through a
// macro.
inline std::optional<std::string_view> included_file(std::string_view directive) {
  const std::size_t open = directive.find_first_of("\"<");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = directive.find_first_of("\">", open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return directive.substr(open + 1, close - open - 1);
}

}  // namespace vlog_refactor::scope
