#pragma once

// Tokens with their comments attached. Texts are views into the source text
// passed to `lexer::tokenize` (or into the owning TokenList for the few texts
// that are not source slices); they stay valid while both live.

#include <cstdint>
#include <span>
#include <string_view>

namespace vlog_parser::token {

enum class TokenKind : std::uint8_t {
  Ident,         // identifier, escaped identifier, or macro use with its arguments
  SystemIdent,   // $name
  Keyword,       // one of the 181 reserved words
  Number,        // numeric literal with size, base, fraction, exponent or unit
  StringLit,     // string literal with its quotes
  Directive,     // compiler directive: its whole logical line
  Attribute,     // (* ... *)
  Symbol,        // operator or punctuation
  Eof,           // end of text
  LineComment,   // raw tokens only
  BlockComment,  // raw tokens only
};

std::string_view kind_name(TokenKind kind);

struct Comment {
  std::string_view text;  // as written; a line comment without its line feed and trailing blanks
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // start + text length, except for joined trailing comments
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool blank_before = false;
};

struct Token {
  std::string_view text;
  std::span<const Comment> leading;   // comments standing before the token
  const Comment* trailing = nullptr;  // comment after the token on its line, if any
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool blank_before = false;  // at least two line feeds directly before it
  TokenKind kind = TokenKind::Eof;

  // An identifier that begins with a backtick: a macro use.
  bool is_macro() const { return kind == TokenKind::Ident && !text.empty() && text.front() == '`'; }
  // A macro use with an argument list.
  bool has_macro_args() const { return is_macro() && text.find('(') != std::string_view::npos; }
};

// True exactly for the 181 reserved words (case-sensitive).
bool is_keyword(std::string_view word);

// The 181 reserved words in their canonical order (completion lists them so).
std::span<const std::string_view> keywords();

}  // namespace vlog_parser::token
