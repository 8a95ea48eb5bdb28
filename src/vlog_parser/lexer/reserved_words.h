#pragma once

// Every reserved word of SystemVerilog (IEEE 1800-2017), which holds every
// reserved word of Verilog (IEEE 1364-2005). The lexer reads only some of them
// as keywords (`is_keyword`); the others, such as `bind`, `soft` or `new`, it
// reads as identifiers and the parser decides them by context. A name that a
// tool writes into a design must be none of them.

#include <span>
#include <string_view>

namespace vlog_parser::token {

// True exactly for the 248 reserved words (case-sensitive).
bool is_reserved_word(std::string_view word);

// The reserved words the lexer reads as identifiers, in alphabetical order.
std::span<const std::string_view> contextual_reserved_words();

}  // namespace vlog_parser::token
