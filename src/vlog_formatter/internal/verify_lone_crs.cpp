// The proofs that no carriage return that tools read differently becomes a
// line end, nor a line end they read one way becomes one they read another:
// a lone "\r" after a line comment or a directive ends it for editors and
// for this lexer, while tools that end lines at "\n" alone read the rest of
// the line as part of the comment or the directive.

#include <algorithm>
#include <optional>
#include <vector>

#include "vlog_formatter/internal/verify.h"
#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_formatter::verify {

namespace {

using vlog_parser::token::TokenKind;

// White space that is no line end.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The lone "\r" that follows `end` (past blanks) with more than blanks and
// a line comment after it before the next "\n", if there is one.
std::optional<std::uint32_t> lone_cr_at_end(std::string_view text, std::uint32_t end) {
  std::size_t p = end;
  while (p < text.size() && blank(text[p])) ++p;
  if (p >= text.size() || text[p] != '\r' || (p + 1 < text.size() && text[p + 1] == '\n'))
    return std::nullopt;
  const auto cr = static_cast<std::uint32_t>(p);
  for (++p; p < text.size() && text[p] != '\n'; ++p) {
    if (blank(text[p]) || text[p] == '\r') continue;
    if (text.compare(p, 2, "//") == 0) return std::nullopt;
    return cr;
  }
  return std::nullopt;
}

bool ends_at_lone_cr(std::string_view text, std::uint32_t end) {
  return lone_cr_at_end(text, end).has_value();
}

// A comment ends at its line's end when its last part is a line comment.
bool is_line_comment(std::string_view text) {
  return text.starts_with("//") || (text.find("//") != std::string_view::npos && !text.ends_with("*/"));
}

struct Ender {
  std::uint32_t start;
  bool at_lone_cr;
  ItemKind kind;
  std::string_view text;
};

// Every comment and directive of the list in text order, with whether a lone
// "\r" ends it as above.
std::vector<Ender> enders(const vlog_parser::lexer::TokenList& list, std::string_view text) {
  std::vector<Ender> out;
  auto comment = [&](const vlog_parser::token::Comment& c) {
    out.push_back(
        {c.start, is_line_comment(c.text) && ends_at_lone_cr(text, c.end), ItemKind::Comment, c.text});
  };
  for (const auto& t : list.tokens()) {
    for (const auto& c : t.leading()) comment(c);
    if (t.kind == TokenKind::Directive) {
      out.push_back({t.start, ends_at_lone_cr(text, t.end), ItemKind::Directive, t.text});
    }
    if (const auto* c = t.trailing()) comment(*c);
  }
  return out;
}

// The stretch `s` of `text` as an item: its first line as editors count
// lines, where it starts.
Item stretch_item(std::string_view text, const tool_reading::Stretch& s) {
  const std::string_view rest = text.substr(s.start, s.end - s.start);
  const std::string_view first = rest.substr(0, rest.find_first_of("\r\n"));
  const std::vector<std::uint32_t> starts = vlog_parser::line_ends::editor_line_starts(text);
  const auto line =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), s.start) - starts.begin());
  return Item{std::string(first), static_cast<std::uint32_t>(line), s.start - starts[line - 1] + 1,
              s.directive ? ItemKind::Directive : ItemKind::Comment};
}

}  // namespace

support::Result<std::monostate, VerificationError> verify_tool_reading(std::string_view input,
                                                                       std::string_view output) {
  if (!tool_reading::tools_may_part(input) && !tool_reading::tools_may_part(output)) return std::monostate{};
  const std::optional<std::size_t> differs = tool_reading::first_difference(input, output);
  if (!differs) return std::monostate{};
  const std::vector<tool_reading::Stretch> in = tool_reading::stretches(input);
  if (*differs < in.size())
    return support::fail(
        VerificationError{error::ToolReading{stretch_item(input, in[*differs]), Side::Input}});
  const std::vector<tool_reading::Stretch> out = tool_reading::stretches(output);
  return support::fail(
      VerificationError{error::ToolReading{stretch_item(output, out[*differs]), Side::Output}});
}

std::vector<std::uint32_t> ending_lone_crs(const vlog_parser::lexer::TokenList& list, std::string_view text) {
  std::vector<std::uint32_t> out;
  auto comment = [&](const vlog_parser::token::Comment& c) {
    if (!is_line_comment(c.text)) return;
    if (const auto cr = lone_cr_at_end(text, c.end)) out.push_back(*cr);
  };
  for (const auto& t : list.tokens()) {
    for (const auto& c : t.leading()) comment(c);
    if (t.kind == TokenKind::Directive) {
      if (const auto cr = lone_cr_at_end(text, t.end)) out.push_back(*cr);
    }
    if (const auto* c = t.trailing()) comment(*c);
  }
  return out;
}

support::Result<std::monostate, VerificationError> verify_lone_crs(std::string_view input,
                                                                   std::string_view output) {
  if (!vlog_parser::line_ends::has_lone_cr(input)) return std::monostate{};
  auto in = vlog_parser::lexer::tokenize(input);
  auto out = vlog_parser::lexer::tokenize(output);
  if (!in.ok() || !out.ok()) return std::monostate{};  // the other proofs tell why
  const std::vector<Ender> a = enders(in.value(), input);
  const std::vector<Ender> b = enders(out.value(), output);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].at_lone_cr || (i < b.size() && b[i].at_lone_cr)) continue;
    const auto [line, column] = in.value().line_index().line_col(a[i].start);
    return support::fail(
        VerificationError{error::LoneCarriageReturn{Item{std::string(a[i].text), line, column, a[i].kind}}});
  }
  return std::monostate{};
}

}  // namespace vlog_formatter::verify
