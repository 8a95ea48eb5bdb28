#pragma once

// Where the string literals of a lexed text stand: string tokens, and the
// strings the lexer leaves inside a directive or a macro use. Nothing is
// expanded; nothing here keeps state, so any thread may call it.

#include <span>
#include <vector>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_parser::strings {

// The byte ranges of the string literals of `tokens`, sorted and disjoint,
// each from its opening quote through its closing one (to the end of its
// token when it never closes):
// - every string token;
// - in a directive, every "..." outside comments (a `define's parameter
//   defaults and body, an `include's file name), and in a `define also
//   every `"...`" that makes a string of its expansion (a `\`" inside it
//   stays in it);
// - in a macro use, every "..." of its arguments outside comments, as the
//   lexer reads them.
// A backslash inside "..." escapes the byte after it, so \" does not close it.
std::vector<span::TextRange> string_literals(std::span<const token::Token> tokens);

}  // namespace vlog_parser::strings
