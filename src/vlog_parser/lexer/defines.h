#pragma once

// Macro definitions and undefinitions of one text, read from its directive
// tokens. Nothing is expanded and conditional compilation is not evaluated.
// The records own their texts and outlive the tokens they were read from;
// nothing here keeps state, so any thread may call it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_parser::defines {

// One define or undef directive. Owns its texts.
struct Define {
  std::string name;
  span::TextRange name_range;
  std::optional<std::vector<std::string>> params;  // absent without a parameter list
  std::string body;                                // empty for an undef
  span::TextRange range;                           // the whole directive token
  bool undef = false;
};

// The records of one text in directive order.
using DefineTable = std::vector<Define>;

DefineTable collect_defines(std::span<const token::Token> tokens);

// Skips one leading backtick, then the longest run of [A-Za-z0-9_$].
std::string_view directive_word(std::string_view text);
// The text with every backslash-blanks-line-feed continuation removed.
std::string join_continuations(std::string_view text);
// join_continuations, then trimmed of Unicode white space.
std::string normalize_param(std::string_view text);

}  // namespace vlog_parser::defines
