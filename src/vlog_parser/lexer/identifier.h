#pragma once

// The bytes of simple identifiers, for code that reads names in raw text
// (macro bodies, argument texts, comments) without lexing it.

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

}  // namespace vlog_parser::token
