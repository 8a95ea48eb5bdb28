#pragma once

// Tokens with their comments attached. Texts are views into the source text
// passed to `lexer::tokenize` (or into the owning TokenList for the few texts
// that are not source slices); they stay valid while both live.
// Token lists are never changed after lexing; any thread may read them.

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

// 40 bytes: a list holds a token for every 4 to 8 bytes of text. Line and
// column come from the owning list (`lexer::TokenList::line_column`).
struct Token {
  std::string_view text;
  // The token's leading comments, then its trailing comment if any, in the
  // owning list's comment pool; points to where they would be when there are none.
  const Comment* comments = nullptr;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t leading_count = 0;
  bool has_trailing = false;
  bool blank_before = false;  // at least two line breaks ("\n", a lone "\r") directly before it
  TokenKind kind = TokenKind::Eof;

  // Comments standing before the token.
  std::span<const Comment> leading() const { return {comments, leading_count}; }
  // The comment after the token on its line; nullptr when there is none.
  const Comment* trailing() const { return has_trailing ? comments + leading_count : nullptr; }
  // An identifier that begins with a backtick: a macro use.
  bool is_macro() const { return kind == TokenKind::Ident && !text.empty() && text.front() == '`'; }
  // A macro use with an argument list.
  bool has_macro_args() const { return is_macro() && text.find('(') != std::string_view::npos; }
};

static_assert(sizeof(Token) == 40);

// Byte equality of short words without a library call: the parser and the
// keyword table compare words several times per token (memcmp calls were 5%
// of bench_parse on the corpus).
constexpr bool same_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// True exactly for the 181 reserved words (case-sensitive).
bool is_keyword(std::string_view word);

// The 181 reserved words in their canonical order (completion lists them so).
std::span<const std::string_view> keywords();

}  // namespace vlog_parser::token
