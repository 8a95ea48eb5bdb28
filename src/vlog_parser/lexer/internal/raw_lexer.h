#pragma once

// Internal to the lexer: the first stage, which cuts the text into raw tokens
// with comments still among them.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "support/unicode.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_parser::lexer {

struct RawTok {
  std::string_view text;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t line = 0;      // of comments only: 1-based line of `start`
  std::uint32_t column = 0;    // of comments only: 1-based byte column of `start`
  std::uint32_t newlines = 0;  // line breaks ("\n", a lone "\r") in the white space directly before it
  token::TokenKind kind = token::TokenKind::Eof;
};

// The cursor of the first stage. Texts that are not source slices (numbers
// whose blanks are dropped) are stored in `owned`, which must outlive the tokens.
// The start of every line the cursor passes is appended to `line_starts`.
class RawLexer {
 public:
  RawLexer(std::string_view text, std::deque<std::string>& owned, std::vector<std::uint32_t>& line_starts);
  // Starts at the line start `from` (past a byte-order mark when 0), which
  // must be the last of `line_starts`.
  RawLexer(std::string_view text, std::deque<std::string>& owned, std::vector<std::uint32_t>& line_starts,
           std::uint32_t from);

  // Reads the next raw token into `out` (the last one is Eof); false after a
  // lexical error, which `error()` then holds. Requires text size < 4 GiB.
  // Inline, so that the raw token stays in registers on its way into the list.
  bool next(RawTok& out);
  LexError& error() { return error_; }

  // The text from byte offset `start` to the cursor.
  std::string_view text_from(std::uint32_t start) const { return text_.substr(start, pos_ - start); }
  // Cursor on "/*": leaves it after "*/".
  bool skip_block_comment();
  // Cursor on a quote: the based part's text (blanks dropped), or nothing.
  std::optional<std::string_view> lex_based_part();

 private:
  // The lexing steps return the kind they read, or kFailed after setting error_.
  static constexpr token::TokenKind kFailed = token::TokenKind::Eof;
  token::TokenKind fail(LexError error) {
    error_ = std::move(error);
    return kFailed;
  }

  void set_position(RawTok& raw) const;
  // The token's text is `text` rather than the plain slice of the source.
  void set_owned_text(std::string_view text) {
    owned_text_ = text;
    own_text_ = true;
  }
  token::TokenKind lex_token();
  token::TokenKind lex_string();
  token::TokenKind lex_attribute_or_paren();
  token::TokenKind lex_slash();
  token::TokenKind lex_backtick();
  token::TokenKind lex_number();
  token::TokenKind lex_operator_or_error();
  bool lex_macro_args();
  bool lex_directive();
  std::uint32_t directive_line_end(std::uint32_t start, bool define) const;
  std::optional<std::uint32_t> body_comments_end(std::uint32_t p) const;
  bool continued_lines(std::uint32_t from, std::uint32_t to) const;
  std::uint32_t line_comment_end(std::uint32_t from);
  bool line_end(std::uint32_t p) const;
  void lex_escaped_ident();
  template <typename Accept>
  void take_run(Accept accept) {
    while (pos_ < size_ && accept(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  LexError error_at(std::uint32_t offset, std::string message) const;
  void advance_lines(std::uint32_t from, std::uint32_t to);
  unsigned char at(std::uint32_t offset) const {
    return offset < text_.size() ? static_cast<unsigned char>(text_[offset]) : 0;
  }
  bool has(std::uint32_t offset) const { return offset < text_.size(); }

  std::string_view text_;
  std::deque<std::string>& owned_;
  std::vector<std::uint32_t>& line_starts_;
  std::uint32_t size_;
  std::uint32_t pos_ = 0;
  // The first line feed at or after the last line comment's start (size_ when
  // none), which holds for every later start up to it, as comments are read
  // in text order: lone "\r"s end line comments without one, and searching
  // afresh for each would read the rest of the text once a comment.
  std::uint32_t next_lf_ = 0;
  bool next_lf_known_ = false;
  std::string_view owned_text_;
  bool own_text_ = false;  // a flag of its own: reading a view just stored stalls the store buffer
  LexError error_;         // set by a lexer step whose text is not the plain slice
};

// Byte classes of the lexer.
enum CharClass : std::uint8_t {
  kSpace = 1,       // space, tab, carriage return, line feed
  kIdentStart = 2,  // ASCII letter or "_"
  kIdentPart = 4,   // ASCII letter, digit, "_" or "$"
  kDigit = 8,
  kBasedStart = 16,  // a byte that may follow a quote to start a based literal
  kDigitRun = 32,    // digits of a based literal: letters, digits, "?" and "_"
  kSingleSymbol = 64,
  kLoneSymbol = 128,  // always a one-byte symbol, never the start of a longer token
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> c{};
  for (unsigned char b : {' ', '\t', '\r', '\n'}) c[b] |= kSpace;
  for (int b = 0; b < 256; ++b) {
    if (token::is_identifier_start(static_cast<char>(b))) c[b] |= kIdentStart;
    if (token::is_identifier_byte(static_cast<char>(b))) c[b] |= kIdentPart;
  }
  for (int b = 'a'; b <= 'z'; ++b) c[b] |= kDigitRun;
  for (int b = 'A'; b <= 'Z'; ++b) c[b] |= kDigitRun;
  for (int b = '0'; b <= '9'; ++b) c[b] |= kDigit | kDigitRun;
  c['_'] |= kDigitRun;
  c['?'] |= kDigitRun;
  for (unsigned char b : std::string_view("01BDHOSXZbdhosxz")) c[b] |= kBasedStart;
  for (unsigned char b : std::string_view("+-*/%&|^~!<>=?:;,.#@()[]{}'$")) c[b] |= kSingleSymbol;
  for (unsigned char b : std::string_view(";,)[]{}.@?")) c[b] |= kLoneSymbol;
  return c;
}

inline constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

constexpr bool is(unsigned char b, CharClass cls) { return (kClasses[b] & cls) != 0; }

inline void RawLexer::set_position(RawTok& raw) const {
  raw.line = static_cast<std::uint32_t>(line_starts_.size());
  raw.column = raw.start - line_starts_.back() + 1;
}

inline bool RawLexer::next(RawTok& raw) {
  // The cursor lives in locals here: the line-start stores could otherwise
  // alias it and force a reload on every byte.
  const char* const text = text_.data();
  const std::uint32_t size = size_;
  std::uint32_t pos = pos_;
  std::uint32_t newlines = 0;
  while (pos < size && is(static_cast<unsigned char>(text[pos]), kSpace)) {
    const char c = text[pos++];
    if (c == '\n') {
      ++newlines;
      line_starts_.push_back(pos);
    } else if (c == '\r' && (pos == size || text[pos] != '\n')) {
      ++newlines;  // a lone "\r" breaks the line for editors, as it ends a line comment
    }
  }
  pos_ = pos;
  raw.newlines = newlines;
  raw.start = pos;
  if (pos >= size) {
    raw.text = {};
    raw.end = size;
    raw.kind = token::TokenKind::Eof;
    return true;
  }
  // One-byte punctuation, among the commonest tokens, is read here without a call.
  const auto c = static_cast<unsigned char>(text[pos]);
  if (is(c, kLoneSymbol)) {
    pos_ = pos + 1;
    raw.end = pos + 1;
    raw.text = std::string_view(text + pos, 1);
    raw.kind = token::TokenKind::Symbol;
    return true;
  }
  own_text_ = false;
  const token::TokenKind kind = lex_token();
  if (kind == kFailed) return false;
  raw.kind = kind;
  raw.end = pos_;
  raw.text = own_text_ ? owned_text_ : std::string_view(text + pos, pos_ - pos);
  switch (kind) {
    case token::TokenKind::LineComment:
      set_position(raw);
      raw.text = support::trim_end(raw.text);
      raw.end = raw.start + static_cast<std::uint32_t>(raw.text.size());
      break;
    case token::TokenKind::BlockComment:
      set_position(raw);
      advance_lines(raw.start, pos_);
      break;
    case token::TokenKind::Directive:
      advance_lines(raw.start, pos_);
      raw.text = support::trim_end(raw.text);
      raw.end = raw.start + static_cast<std::uint32_t>(raw.text.size());
      break;
    case token::TokenKind::StringLit:
    case token::TokenKind::Attribute:
      advance_lines(raw.start, pos_);
      break;
    case token::TokenKind::Ident:
      if (text[raw.start] == '`') advance_lines(raw.start, pos_);  // a macro use's arguments
      break;
    default:
      break;  // never spans lines
  }
  return true;
}

}  // namespace vlog_parser::lexer
