#include "vlog_parser/lexer/internal/raw_lexer.h"

#include <fmt/format.h>

#include <array>
#include <cstring>

#include "support/unicode.h"
#include "vlog_parser/lexer/directive_end.h"
#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/macro_text.h"

namespace vlog_parser::lexer {

using token::TokenKind;

namespace {

constexpr std::uint32_t kMacroDepthLimit = 256;

bool is_ident_part(unsigned char b) { return is(b, kIdentPart); }
bool is_digit_or_underscore(unsigned char b) { return is(b, kDigit) || b == '_'; }
bool is_digit(unsigned char b) { return is(b, kDigit); }
bool is_letter(unsigned char b) { return is(b, kIdentStart) && b != '_'; }
bool is_directive_word_part(unsigned char b) { return is(b, kIdentPart) && b != '$'; }
bool is_blank(unsigned char b) { return b == ' ' || b == '\t'; }

// Multi-character operators grouped by first byte, each group in the order in
// which they are tried (longest first), so the longest match wins.
struct OperatorTable {
  std::array<std::array<std::string_view, 8>, 128> by_first{};
  std::array<std::uint8_t, 128> count{};

  constexpr OperatorTable() {
    constexpr std::string_view kOperators[] = {
        "<<<=", ">>>=", "===", "!==", "==?", "!=?", "<<<", ">>>", "<<=", ">>=", "<->", "**", "==", "!=",
        "<=",   ">=",   "&&",  "||",  "<<",  ">>",  "->",  "=>",  "::",  "+:",  "-:",  "+=", "-=", "*=",
        "/=",   "%=",   "&=",  "|=",  "^=",  "++",  "--",  "~&",  "~|",  "~^",  "^~",  "##", "'{",
    };
    for (std::string_view op : kOperators) {
      const auto first = static_cast<unsigned char>(op[0]);
      by_first[first][count[first]++] = op;
    }
  }
};

constexpr OperatorTable kOperatorTable;

// The text at `p` continues with `op` after its first byte. A byte loop: the
// operators are two to four bytes, too short for a memcmp call (4% of
// bench_tokenize).
bool same_tail(const char* p, std::string_view op) {
  for (std::size_t i = 1; i < op.size(); ++i) {
    if (p[i] != op[i]) return false;
  }
  return true;
}

constexpr std::array<std::string_view, 22> kDirectives = {
    "else",
    "line",
    "error",
    "undef",
    "ifdef",
    "elsif",
    "endif",
    "define",
    "ifndef",
    "pragma",
    "warning",
    "include",
    "resetall",
    "timescale",
    "celldefine",
    "undefineall",
    "end_keywords",
    "endcelldefine",
    "begin_keywords",
    "default_nettype",
    "unconnected_drive",
    "nounconnected_drive",
};

// A character as a quoted literal with escapes, e.g. '\u{c}' for a form feed.
std::string quote_char(unsigned char c) {
  switch (c) {
    case '\0':
      return "'\\0'";
    case '\t':
      return "'\\t'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\'':
      return "'\\''";
    case '\\':
      return "'\\\\'";
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) return fmt::format("'\\u{{{:x}}}'", static_cast<unsigned>(c));
  return fmt::format("'{}'", static_cast<char>(c));
}

}  // namespace

bool is_directive_name(std::string_view word) {
  for (std::string_view d : kDirectives) {
    if (d == word) return true;
  }
  return false;
}

RawLexer::RawLexer(std::string_view text, std::deque<std::string>& owned,
                   std::vector<std::uint32_t>& line_starts)
    : text_(text), owned_(owned), line_starts_(line_starts), size_(static_cast<std::uint32_t>(text.size())) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

RawLexer::RawLexer(std::string_view text, std::deque<std::string>& owned,
                   std::vector<std::uint32_t>& line_starts, std::uint32_t from)
    : RawLexer(text, owned, line_starts) {
  if (from != 0) pos_ = from;
}

LexError RawLexer::error_at(std::uint32_t offset, std::string message) const {
  // Errors are rare: count the lines afresh rather than tracking them everywhere.
  std::uint32_t line = 1;
  std::uint32_t line_start = 0;
  for (std::uint32_t i = 0; i < offset && i < size_; ++i) {
    if (text_[i] == '\n') ++line, line_start = i + 1;
  }
  return LexError{std::move(message), line, offset - line_start + 1};
}

void RawLexer::advance_lines(std::uint32_t from, std::uint32_t to) {
  const char* p = text_.data() + from;
  const char* const end = text_.data() + to;
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) break;
    p = static_cast<const char*>(lf) + 1;
    line_starts_.push_back(static_cast<std::uint32_t>(p - text_.data()));
  }
}

TokenKind RawLexer::lex_token() {
  const unsigned char c = at(pos_);
  const unsigned char n = at(pos_ + 1);
  switch (c) {
    case '"':
      return lex_string();
    case '$':
      if (has(pos_ + 1) && is_ident_part(n)) {
        ++pos_;
        take_run(is_ident_part);
        return TokenKind::SystemIdent;
      }
      break;
    case '(':
      return lex_attribute_or_paren();
    case '/':
      return lex_slash();
    case '`':
      return lex_backtick();
    case '\\':
      lex_escaped_ident();
      return TokenKind::Ident;
    case '\'':
      if (has(pos_ + 1) && is(n, kBasedStart)) {
        const auto based = lex_based_part();
        if (!based) return kFailed;
        set_owned_text(*based);
        return TokenKind::Number;
      }
      break;
    default:
      if (is(c, kDigit)) return lex_number();
      if (is(c, kIdentStart)) {
        const std::uint32_t start = pos_;
        take_run(is_ident_part);
        return token::keyword_number(text_from(start)) != token::kNotKeyword ? TokenKind::Keyword
                                                                             : TokenKind::Ident;
      }
      break;
  }
  return lex_operator_or_error();
}

void RawLexer::lex_escaped_ident() {
  ++pos_;
  while (pos_ < size_) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') break;
    ++pos_;
  }
}

TokenKind RawLexer::lex_string() {
  ++pos_;
  while (pos_ < size_) {
    const char c = text_[pos_];
    if (c == '\\') {
      pos_ = size_ - pos_ >= 2 ? pos_ + 2 : size_;  // the escaped byte, whatever it is
      continue;
    }
    ++pos_;
    if (c == '"') return TokenKind::StringLit;
  }
  return fail(error_at(size_, "unterminated string literal"));
}

TokenKind RawLexer::lex_attribute_or_paren() {
  if (at(pos_ + 1) != '*' || !has(pos_ + 1)) return lex_operator_or_error();
  std::uint32_t p = pos_ + 2;
  while (p < size_ && is(static_cast<unsigned char>(text_[p]), kSpace)) ++p;
  if (p < size_ && text_[p] == ')') return lex_operator_or_error();
  const std::size_t close = text_.find("*)", pos_ + 2);
  if (close == std::string_view::npos) return fail(error_at(size_, "unterminated attribute (* ... *)"));
  pos_ = static_cast<std::uint32_t>(close + 2);
  return TokenKind::Attribute;
}

TokenKind RawLexer::lex_slash() {
  const unsigned char n = at(pos_ + 1);
  if (has(pos_ + 1) && n == '*') return skip_block_comment() ? TokenKind::BlockComment : kFailed;
  if (has(pos_ + 1) && n == '/') {
    pos_ = line_comment_end(pos_);
    return TokenKind::LineComment;
  }
  return lex_operator_or_error();
}

bool RawLexer::skip_block_comment() {
  const std::size_t close = text_.find("*/", pos_ + 2);
  if (close == std::string_view::npos) {
    fail(error_at(size_, "unterminated block comment"));
    return false;
  }
  pos_ = static_cast<std::uint32_t>(close + 2);
  return true;
}

TokenKind RawLexer::lex_number() {
  const std::uint32_t start = pos_;
  take_run(is_digit_or_underscore);
  if (at(pos_) == '.' && has(pos_ + 1) && is_digit(at(pos_ + 1))) {
    ++pos_;
    take_run(is_digit_or_underscore);
  }
  const unsigned char e = at(pos_);
  if (has(pos_) && (e == 'e' || e == 'E')) {
    const unsigned char s = at(pos_ + 1);
    if (has(pos_ + 1) && is_digit(s)) {
      ++pos_;
      take_run(is_digit);
    } else if ((s == '+' || s == '-') && has(pos_ + 2) && is_digit(at(pos_ + 2))) {
      pos_ += 2;
      take_run(is_digit);
    }
  }
  if (has(pos_) && is_letter(at(pos_))) {
    take_run(is_letter);
    return TokenKind::Number;
  }
  // A based part may follow the size after blanks: 8 'hFF is one number.
  const std::uint32_t size_end = pos_;
  std::uint32_t p = pos_;
  while (p < size_ && is_blank(at(p))) ++p;
  if (!(at(p) == '\'' && has(p + 1) && is(at(p + 1), kBasedStart))) return TokenKind::Number;
  pos_ = p;
  const auto based = lex_based_part();
  if (!based) {
    pos_ = size_end;  // the quote is lexed afresh as the next token
    return TokenKind::Number;
  }
  const std::string_view size_text = text_.substr(start, size_end - start);
  const bool contiguous = p == size_end && based->data() == text_.data() + p;
  if (!contiguous) {
    std::string& joined = owned_.emplace_back();
    joined.append(size_text).append(*based);
    set_owned_text(joined);
  }
  return TokenKind::Number;
}

std::optional<std::string_view> RawLexer::lex_based_part() {
  const std::uint32_t start = pos_;
  ++pos_;  // the quote
  const unsigned char bit = at(pos_);
  if (has(pos_) && (bit == '0' || bit == '1' || bit == 'x' || bit == 'X' || bit == 'z' || bit == 'Z') &&
      !(has(pos_ + 1) && is_ident_part(at(pos_ + 1)))) {
    ++pos_;
    return text_from(start);
  }
  if (at(pos_) == 's' || at(pos_) == 'S') ++pos_;
  const unsigned char base = at(pos_);
  if (!has(pos_) || std::string_view("bBoOdDhH").find(static_cast<char>(base)) == std::string_view::npos) {
    fail(error_at(pos_, "expected number base after '"));
    return std::nullopt;
  }
  ++pos_;
  const std::uint32_t prefix_end = pos_;
  if (at(pos_) == '`' && has(pos_)) return text_from(start);
  while (pos_ < size_ && is_blank(at(pos_))) ++pos_;
  const std::uint32_t digits_start = pos_;
  while (pos_ < size_ && is(at(pos_), kDigitRun)) ++pos_;
  if (pos_ == digits_start) {
    fail(error_at(pos_, "expected digits after number base"));
    return std::nullopt;
  }
  if (digits_start == prefix_end) return text_from(start);
  std::string& joined = owned_.emplace_back();
  joined.append(text_.substr(start, prefix_end - start))
      .append(text_.substr(digits_start, pos_ - digits_start));
  return std::string_view(joined);
}

TokenKind RawLexer::lex_backtick() {
  if (lex_directive()) return TokenKind::Directive;
  return lex_macro_args() ? TokenKind::Ident : kFailed;
}

// A line ends at a line feed and at a carriage return that no line feed
// follows, as editors count lines; the "\r" of a "\r\n" belongs to its line.
// Requires p < size_.
bool RawLexer::line_end(std::uint32_t p) const {
  return text_[p] == '\n' || (text_[p] == '\r' && (p + 1 == size_ || text_[p + 1] != '\n'));
}

// Where the line comment starting at `from` ends: before its line end.
std::uint32_t RawLexer::line_comment_end(std::uint32_t from) {
  if (!next_lf_known_ || next_lf_ < from) {
    const void* lf = std::memchr(text_.data() + from, '\n', size_ - from);
    next_lf_ =
        lf == nullptr ? size_ : static_cast<std::uint32_t>(static_cast<const char*>(lf) - text_.data());
    next_lf_known_ = true;
  }
  const std::uint32_t end = next_lf_;
  const void* cr = std::memchr(text_.data() + from, '\r', end - from);
  if (cr == nullptr) return end;
  const auto at_cr = static_cast<std::uint32_t>(static_cast<const char*>(cr) - text_.data());
  return end < size_ && at_cr + 1 == end ? end : at_cr;  // a "\r\n" stays in, a lone "\r" ends it
}

// Whether every line end in [from, to) follows a backslash (blanks and
// carriage returns between them aside), as a continuation line would.
bool RawLexer::continued_lines(std::uint32_t from, std::uint32_t to) const {
  for (std::uint32_t i = from; i < to; ++i) {
    if (!line_end(i)) continue;
    std::uint32_t q = i;
    while (q > from && (text_[q - 1] == ' ' || text_[q - 1] == '\t' || text_[q - 1] == '\r')) --q;
    if (q == from || text_[q - 1] != '\\') return false;
  }
  return true;
}

// At a "/*" on a define's first line: past it and the blanks and block
// comments right after it, when more of the body follows on the line where
// they end. Nothing when the line ends there (the comments trail the
// directive), a comment is unterminated, or one spans lines other than as
// continuation lines do.
std::optional<std::uint32_t> RawLexer::body_comments_end(std::uint32_t p) const {
  while (true) {
    const std::size_t close = text_.find("*/", p + 2);
    if (close == std::string_view::npos) return std::nullopt;
    if (!continued_lines(p, static_cast<std::uint32_t>(close))) return std::nullopt;
    p = static_cast<std::uint32_t>(close + 2);
    while (p < size_ && (is_blank(at(p)) || (at(p) == '\r' && !line_end(p)))) ++p;
    if (p >= size_ || line_end(p)) return std::nullopt;
    if (text_[p] != '/' || p + 1 >= size_ || (text_[p + 1] != '/' && text_[p + 1] != '*')) return p;
    if (text_[p + 1] == '/') return std::nullopt;
  }
}

// Where a directive's first line ends: at its line end, a comment or the
// text end, its backtick being at `start`. Its strings are read as the one
// reading of macro text reads them, so that a "//" inside one ("http://",
// or a `"...`" a define writes) is the string's text. In a define, block
// comments with more of the body after them belong to the body.
std::uint32_t RawLexer::directive_line_end(std::uint32_t start, bool define) const {
  const auto line_end_from = [&](std::uint32_t p) {
    while (p < size_ && !line_end(p)) ++p;
    return p;
  };
  // Most directive lines hold no comment opener, or a line comment before
  // any quote or escaped name, and need no reading: a define's line with a
  // string and a line comment read costs about 0.4 us more (release).
  std::uint32_t p = start;
  bool plain = true;  // no quote nor backslash before p
  while (p < size_ && !line_end(p)) {
    const char c = text_[p];
    if (c == '/' && p + 1 < size_ && (text_[p + 1] == '/' || text_[p + 1] == '*')) break;
    plain = plain && c != '"' && c != '\\';
    ++p;
  }
  if (p >= size_ || line_end(p) || (plain && text_[p + 1] == '/')) return p;
  std::uint32_t end = line_end_from(p);
  std::uint32_t body = start;  // past the comments a define's body reads on after
  macro_text::MacroText reading(text_.substr(start));
  for (auto item = reading.next(); item && start + item->start < end; item = reading.next()) {
    const auto at = static_cast<std::uint32_t>(start + item->start);
    if (item->kind == macro_text::MacroItem::Kind::String && start + item->end > end) break;
    if (item->kind != macro_text::MacroItem::Kind::Comment || at < body) continue;
    const std::optional<std::uint32_t> after =
        define && text_[at + 1] == '*' ? body_comments_end(at) : std::nullopt;
    if (!after) return at;
    body = *after;
    end = line_end_from(body);
  }
  return end;
}

namespace {

// The syntax a directive's arguments follow on its line, after its word.
enum class Syntax : std::uint8_t { Line, Word, Name, FileName, Identifier, Timescale, LineNumber, Version };

Syntax syntax_of(std::string_view word) {
  if (word == "ifdef" || word == "ifndef" || word == "elsif" || word == "undef") return Syntax::Name;
  if (word == "include") return Syntax::FileName;
  if (word == "default_nettype" || word == "unconnected_drive") return Syntax::Identifier;
  if (word == "timescale") return Syntax::Timescale;
  if (word == "line") return Syntax::LineNumber;
  if (word == "begin_keywords") return Syntax::Version;
  if (word == "else" || word == "endif" || word == "resetall" || word == "celldefine" ||
      word == "endcelldefine" || word == "nounconnected_drive" || word == "undefineall" ||
      word == "end_keywords")
    return Syntax::Word;
  return Syntax::Line;  // define, pragma, error, warning: their text runs to the line's end
}

// Reads a directive's arguments after its word, none past the line's end.
struct ArgumentReader {
  std::string_view text;
  std::size_t p;

  bool line_end() const {
    return text[p] == '\n' || (text[p] == '\r' && (p + 1 == text.size() || text[p + 1] != '\n'));
  }
  void blanks() {
    while (p < text.size() && is_blank(static_cast<unsigned char>(text[p]))) ++p;
  }
  template <typename Part>
  bool run(Part part) {
    const std::size_t from = p;
    while (p < text.size() && part(static_cast<unsigned char>(text[p]))) ++p;
    return p > from;
  }
  bool digits() { return blanks(), run(is_digit_or_underscore); }
  bool letters() { return blanks(), run(is_letter); }
  bool symbol(char c) {
    blanks();
    if (p >= text.size() || text[p] != c) return false;
    ++p;
    return true;
  }
  // A quoted text, or one in angle brackets, closed on its line.
  bool quoted(bool angle) {
    blanks();
    if (p >= text.size() || (text[p] != '"' && !(angle && text[p] == '<'))) return false;
    const char close = text[p] == '"' ? '"' : '>';
    for (++p; p < text.size() && !line_end() && text[p] != close; ++p) {
    }
    if (p >= text.size() || line_end()) return false;
    ++p;
    return true;
  }
  // A macro's name: an identifier, or an escaped one up to white space;
  // blanks, block comments and continued line breaks may stand before it.
  bool name(std::string_view word) {
    p = directive_name_start(text, p, word);
    if (p < text.size() && text[p] == '\\')
      return run(
          [](unsigned char b) { return b != ' ' && b != '\t' && b != '\n' && b != '\r' && b != '\f'; });
    return run(is_ident_part);
  }
  bool read(std::string_view word) {
    switch (syntax_of(word)) {
      case Syntax::Line:
        return false;
      case Syntax::Word:
        return true;
      case Syntax::Name:
        return name(word);
      case Syntax::FileName:
        return quoted(true);
      case Syntax::Identifier:
        return blanks(), run(is_ident_part);
      case Syntax::Timescale:
        return digits() && letters() && symbol('/') && digits() && letters();
      case Syntax::LineNumber:
        return digits() && quoted(false) && digits();
      case Syntax::Version:
        return quoted(false);
    }
    return false;
  }
};

}  // namespace

bool takes_its_line(std::string_view word) { return syntax_of(word) == Syntax::Line; }

std::size_t directive_name_start(std::string_view text, std::size_t word_end, std::string_view word,
                                 bool over_lines) {
  // A definition's name may follow block comments too, on its own line.
  if (word == "define") {
    over_lines = false;
  } else if (syntax_of(word) != Syntax::Name) {
    return word_end;
  }
  std::size_t p = word_end;
  while (p < text.size()) {
    const char c = text[p];
    if (c == ' ' || c == '\t' || c == '\f' || (over_lines && (c == '\n' || c == '\r'))) {
      ++p;
    } else if (over_lines && text.substr(p, 2) == "//") {
      while (p < text.size() && text[p] != '\n' && text[p] != '\r') ++p;
    } else if (c == '/' && text.substr(p, 2) == "/*") {
      const std::size_t close = text.find("*/", p + 2);
      if (close == std::string_view::npos) return p;
      p = close + 2;
    } else if (c == '\\') {  // a backslash that continues the line, blanks before its end aside
      std::size_t q = p + 1;
      while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
      if (q < text.size() && text[q] == '\r') ++q;
      if (q < text.size() && text[q] == '\n') ++q;
      if (q == p + 1 || (text[q - 1] != '\n' && text[q - 1] != '\r')) return p;
      p = q;
    } else {
      return p;
    }
  }
  return p;
}

std::optional<std::uint32_t> directive_arguments_end(std::string_view text, std::uint32_t word_end,
                                                     std::string_view word) {
  ArgumentReader r{text, word_end};
  if (!r.read(word)) return std::nullopt;
  return static_cast<std::uint32_t>(r.p);
}

std::optional<std::uint32_t> code_after_directive(std::string_view text, std::uint32_t word_end,
                                                  std::string_view word) {
  const std::optional<std::uint32_t> arguments_end = directive_arguments_end(text, word_end, word);
  if (!arguments_end) return std::nullopt;
  ArgumentReader r{text, *arguments_end};
  const std::size_t end = r.p;
  for (; r.p < text.size() &&
         (is_blank(static_cast<unsigned char>(text[r.p])) || (text[r.p] == '\r' && !r.line_end()));
       ++r.p) {
  }
  if (r.p >= text.size() || r.line_end()) return std::nullopt;
  const std::string_view rest = text.substr(r.p, 2);
  if (rest == "//" || rest == "/*") return std::nullopt;
  if (rest[0] == '\\') {  // a backslash that continues the line
    ArgumentReader after{text, r.p + 1};
    for (;
         after.p < text.size() &&
         (is_blank(static_cast<unsigned char>(text[after.p])) || text[after.p] == '\r') && !after.line_end();
         ++after.p) {
    }
    if (after.p >= text.size() || after.line_end()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(end);
}

// Takes a whole directive with its continuation lines; when the backtick word
// is not a directive name, leaves the cursor after the backtick and returns false.
bool RawLexer::lex_directive() {
  const std::uint32_t start = pos_;
  std::uint32_t w = start;
  while (w < size_ && text_[w] == '`') ++w;
  const std::uint32_t word_start = w;
  while (w < size_ && is_directive_word_part(at(w))) ++w;
  const std::string_view word = text_.substr(word_start, w - word_start);
  if (!is_directive_name(word)) {
    ++pos_;
    return false;
  }
  if (const std::optional<std::uint32_t> end = code_after_directive(text_, w, word)) {
    pos_ = *end;
    return true;
  }
  // A comment before a condition's name is the directive's: its line ends
  // past the name.
  std::uint32_t from = start;
  if (syntax_of(word) == Syntax::Name) from = directive_arguments_end(text_, w, word).value_or(start);
  std::uint32_t p = directive_line_end(from, word == "define");
  for (;;) {
    std::uint32_t q = p;
    while (q > start && (text_[q - 1] == ' ' || text_[q - 1] == '\t' || text_[q - 1] == '\r')) --q;
    if (!(q > start && text_[q - 1] == '\\' && p < size_ && line_end(p))) break;
    std::uint32_t next_end = p + 1;
    bool blank_line = true;
    while (next_end < size_ && !line_end(next_end)) {
      const char c = text_[next_end];
      if (c != ' ' && c != '\t' && c != '\f' && c != '\r') blank_line = false;
      ++next_end;
    }
    if (blank_line) break;
    p = next_end;
  }
  pos_ = p;
  return true;
}

bool RawLexer::lex_macro_args() {
  take_run(is_ident_part);
  if (at(pos_) != '(' || !has(pos_)) return true;
  std::uint32_t depth = 0;
  while (pos_ < size_) {
    const char c = text_[pos_];
    if (c == '(' || c == '[' || c == '{') {
      ++pos_;
      if (++depth > kMacroDepthLimit) {
        fail(error_at(pos_, fmt::format("macro argument nesting too deep (limit {})", kMacroDepthLimit)));
        return false;
      }
    } else if (c == ')' || c == ']' || c == '}') {
      ++pos_;
      if (depth <= 1) return true;
      --depth;
    } else if (c == '"') {
      if (lex_string() == kFailed) return false;
    } else if (c == '/' && at(pos_ + 1) == '*' && has(pos_ + 1)) {
      if (!skip_block_comment()) return false;
    } else if (c == '/' && at(pos_ + 1) == '/' && has(pos_ + 1)) {
      pos_ = line_comment_end(pos_);
    } else {
      ++pos_;
    }
  }
  fail(error_at(size_, "unterminated macro call"));
  return false;
}

TokenKind RawLexer::lex_operator_or_error() {
  const unsigned char c = at(pos_);
  if (c < 128) {
    const std::uint32_t left = size_ - pos_;
    for (std::uint8_t i = 0; i < kOperatorTable.count[c]; ++i) {
      const std::string_view op = kOperatorTable.by_first[c][i];
      if (left >= op.size() && same_tail(text_.data() + pos_, op)) {
        pos_ += static_cast<std::uint32_t>(op.size());
        return TokenKind::Symbol;
      }
    }
    if (is(c, kSingleSymbol)) {
      ++pos_;
      return TokenKind::Symbol;
    }
    return fail(error_at(pos_, fmt::format("unexpected character {}", quote_char(c))));
  }
  const support::DecodedChar ch = support::decode_utf8(text_, pos_);
  if (ch.code_point == 0xFEFF) {
    return fail(error_at(pos_, "byte order mark (U+FEFF) is only allowed at the start of the file"));
  }
  std::string shown;
  support::append_utf8(shown, ch.code_point);
  return fail(error_at(pos_, fmt::format("character '{}' (U+{:04X}) is not valid in Verilog source", shown,
                                         static_cast<std::uint32_t>(ch.code_point))));
}

}  // namespace vlog_parser::lexer
