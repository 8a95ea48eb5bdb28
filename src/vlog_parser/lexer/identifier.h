#pragma once

// The bytes of simple identifiers, for code that reads names in raw text
// (macro bodies, argument texts, comments) without lexing it.

#include <cstddef>
#include <string_view>

namespace vlog_parser::token {

// Whether byte `c` may start a simple identifier: an ASCII letter or "_".
constexpr bool is_identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Whether byte `c` may stand in a simple identifier after its first byte: an
// ASCII letter, digit, "_" or "$".
constexpr bool is_identifier_byte(char c) {
  return is_identifier_start(c) || (c >= '0' && c <= '9') || c == '$';
}

// Where the run of identifier bytes of `text` from `from` ends: `from` when
// none stands there, the text's size when it runs to the end.
constexpr std::size_t identifier_end(std::string_view text, std::size_t from) {
  while (from < text.size() && is_identifier_byte(text[from])) ++from;
  return from;
}

}  // namespace vlog_parser::token
