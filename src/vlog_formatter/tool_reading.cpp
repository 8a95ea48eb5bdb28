#include "vlog_formatter/tool_reading.h"

#include <algorithm>

#include "vlog_formatter/internal/disputed.h"
#include "vlog_formatter/internal/verify.h"
#include "vlog_parser/lexer/directive_end.h"
#include "vlog_parser/lexer/lexer.h"

namespace vlog_formatter::tool_reading {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool word_part(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Past the string whose quote is at `p`: a backslash escapes the next byte
// (a line feed too), and an unescaped line feed ends an unterminated one.
std::size_t past_string(std::string_view text, std::size_t p) {
  for (++p; p < text.size(); ++p) {
    if (text[p] == '\\') {
      ++p;
    } else if (text[p] == '"') {
      return p + 1;
    } else if (text[p] == '\n') {
      return p;
    }
  }
  return text.size();
}

// The line feed that ends the directive line going on from `p`: the first
// that no backslash precedes (blanks aside), or the text's end. A backslash
// before the text's last line feed goes on into nothing: the line ends there
// as it would without the line feed.
std::size_t directive_end(std::string_view text, std::size_t p) {
  for (;;) {
    const std::size_t lf = text.find('\n', p);
    if (lf == std::string_view::npos) return text.size();
    std::size_t q = lf;
    while (q > p && blank(text[q - 1])) --q;
    if (q == p || text[q - 1] != '\\' || lf + 1 == text.size()) return lf;
    p = lf + 1;
  }
}

// The blanks between the backslash at `p` and the line end that follows
// them, "\r\n" or "\n"; empty when something else follows the backslash on
// its line, or nothing does (at the text's end no tool goes on).
std::string_view continuation_blanks(std::string_view s, std::size_t p) {
  std::size_t q = p + 1;
  while (q < s.size() && blank(s[q])) ++q;
  if (q == s.size() || s[q] != '\n') return {};
  if (q > p + 1 && s[q - 1] == '\r') --q;
  return s.substr(p + 1, q - p - 1);
}

// Whether the two stretches hold the same bytes, blanks aside, but for the
// blanks between a backslash and its line end in a directive: tools part
// ways there (one continues the line over a backslash and blanks, another
// only over a backslash and its line end, a third not over "\r\r\n"), so
// those must stay as written.
bool alike(std::string_view a, std::string_view b, bool directive) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < a.size() && blank(a[i])) ++i;
    while (j < b.size() && blank(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i] != b[j]) return false;
    if (directive && a[i] == '\\' && continuation_blanks(a, i) != continuation_blanks(b, j)) return false;
    ++i;
    ++j;
  }
}

std::string_view slice(std::string_view text, const Stretch& s) {
  return text.substr(s.start, s.end - s.start);
}

}  // namespace

std::vector<Stretch> stretches(std::string_view text) {
  std::vector<Stretch> out;
  const std::size_t n = text.size();
  const auto add = [&](std::size_t start, std::size_t end, bool directive) {
    out.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), directive});
    return end;
  };
  for (std::size_t p = text.find_first_of("\"\\/`"); p < n; p = text.find_first_of("\"\\/`", p)) {
    const char c = text[p];
    const char next = p + 1 < n ? text[p + 1] : '\0';
    if (c == '"') {
      p = past_string(text, p);
    } else if (c == '\\') {  // an escaped identifier runs to white space
      while (p < n && !blank(text[p]) && text[p] != '\n') ++p;
    } else if (c == '/' && next == '*') {
      const std::size_t close = text.find("*/", p + 2);
      p = close == std::string_view::npos ? n : close + 2;
    } else if (c == '/' && next == '/') {
      p = add(p, std::min(text.find('\n', p), n), false);
    } else if (c == '`') {
      std::size_t w = p + 1;
      while (w < n && word_part(text[w])) ++w;
      const std::string_view word = text.substr(p + 1, w - p - 1);
      if (!vlog_parser::lexer::is_directive_name(word)) {
        p = w;
        continue;
      }
      // Code after the directive's own syntax on its line is the design's,
      // to those tools as to the lexer.
      const std::optional<std::uint32_t> code =
          vlog_parser::lexer::code_after_directive(text, static_cast<std::uint32_t>(w), word);
      p = add(p, code ? *code : directive_end(text, w), true);
    } else {
      ++p;
    }
  }
  return out;
}

namespace {

bool white(char c) { return blank(c) || c == '\n'; }

// The kinds and texts of the tokens and comments of a list, in order; -1 for a comment.
std::vector<std::pair<int, std::string_view>> lexed(const vlog_parser::lexer::TokenList& list) {
  std::vector<std::pair<int, std::string_view>> out;
  for (const auto& t : list.tokens()) {
    for (const auto& c : t.leading()) out.emplace_back(-1, c.text);
    if (t.kind == vlog_parser::token::TokenKind::Eof) break;
    out.emplace_back(static_cast<int>(t.kind), t.text);
    if (const auto* c = t.trailing()) out.emplace_back(-1, c->text);
  }
  return out;
}

}  // namespace

std::string without_lone_crs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' || (i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

bool joins(std::string_view before, std::string_view after) {
  std::size_t from = before.size();
  while (from > 0 && !white(before[from - 1])) --from;
  std::size_t to = 0;
  while (to < after.size() && !white(after[to])) ++to;
  if (from == before.size() || to == 0) return false;
  const std::string tail(before.substr(from));
  const std::string_view head = after.substr(0, to);
  const std::string touching = tail + std::string(head);
  const std::string apart = tail + " " + std::string(head);
  auto a = vlog_parser::lexer::tokenize(touching);
  auto b = vlog_parser::lexer::tokenize(apart);
  if (!a.ok() || !b.ok()) return true;
  return lexed(a.value()) != lexed(b.value());
}

bool same_tokens(std::string_view text, std::string_view other) {
  return verify::verify_tool_tokens(text, other).ok();
}

bool uses_disputed_macro(std::string_view text, std::span<const std::string> elsewhere) {
  return !disputed::uses(text, elsewhere).empty();
}

bool tools_may_part(std::string_view text) {
  if (text.find('\r') != std::string_view::npos) return true;
  for (std::size_t p = text.find('\\'); p != std::string_view::npos; p = text.find('\\', p + 1)) {
    if (!continuation_blanks(text, p).empty()) return true;
  }
  return false;
}

std::optional<std::size_t> first_difference(std::string_view text, std::string_view other) {
  const std::vector<Stretch> a = stretches(text);
  const std::vector<Stretch> b = stretches(other);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (!alike(slice(text, a[i]), slice(other, b[i]), a[i].directive)) return i;
  }
  if (a.size() != b.size()) return common;
  return std::nullopt;
}

}  // namespace vlog_formatter::tool_reading
