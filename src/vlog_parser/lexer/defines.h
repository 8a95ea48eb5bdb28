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
  // The body with its comments blanked out (blank_comments), when it holds
  // one; empty otherwise.
  std::string body_without_comments;
  // Whether tools read the definition differently (macro_text.h): a line
  // comment in it ends in a backslash with more below, which one tool goes
  // on with and pastes where the macro is used, or a directive stands
  // between the quotes it writes. Known only to records collected with
  // their text.
  bool disputed = false;

  // What the macro pastes, read without its comments: the body as long as
  // it holds none. Searches for the names and macro uses a definition
  // spells read this, not the body.
  std::string_view code() const { return body_without_comments.empty() ? body : body_without_comments; }
};

// The records of one text in directive order.
using DefineTable = std::vector<Define>;

DefineTable collect_defines(std::span<const token::Token> tokens);
// The same, each record telling whether tools read it differently:
// `text` is the text the tokens were lexed from.
DefineTable collect_defines(std::span<const token::Token> tokens, std::string_view text);

// Skips one leading backtick, then the longest run of [A-Za-z0-9_$].
std::string_view directive_word(std::string_view text);
// `text` (a directive's or a macro use's, line breaks kept) with each byte
// of its comments written as a blank, but for line feeds and backslash
// continuations: of the same length and lines, it holds what the text
// pastes or passes on, as no comment is part of that. A "//" comment ends at
// its line's end or at the backslash that continues its line; string
// literals and escaped identifiers are passed over.
std::string blank_comments(std::string_view text);
// The text with every backslash-blanks-line-feed continuation removed.
std::string join_continuations(std::string_view text);
// join_continuations, then trimmed of Unicode white space.
std::string normalize_param(std::string_view text);

}  // namespace vlog_parser::defines
