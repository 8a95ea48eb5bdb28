/*
 * Works out where one more entry goes into a comma-separated port or connection list, and whether
 * compiler directives allow it there. The result is a list of insertions or a refusal; the source
 * text itself is not changed here. `append_to_list` takes its layout from the existing entries,
 * through `line_indent` and `after_same_line_comments`. `guard_conditionals` judges an offset
 * against directives in the form that `body_directives` and `list_directives` collect, so those
 * lists must be in source order.
 */
#include "vlog_refactor/ports/insert.h"

#include <fmt/format.h>

#include <algorithm>

#include "support/unicode.h"
#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

// A line feed does not count as blank, which keeps the scans built on this within one line.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether `text` between `from` and `to` holds a line feed; a reversed or
// out-of-bounds stretch, or one that splits a character, holds none.
bool breaks_line(std::string_view text, std::uint32_t from, std::uint32_t to) {
  // The bounds are tested first, since `substr` throws when its start lies past the end of the
  // text.
  if (from > to || to > text.size() || !is_char_boundary(text, from) || !is_char_boundary(text, to))
    return false;
  return text.substr(from, to - from).find('\n') != std::string_view::npos;
}

// The first word of a directive's text, words split at Unicode white space.
std::string_view first_word(std::string_view text) {
  // Leading space is trimmed first, or the loop would stop at once with an empty word. "`ifdef
  // FOO" gives "`ifdef", and text without white space comes back whole.
  const std::string_view rest = support::trim_start(text);
  for (std::size_t i = 0; i < rest.size();) {
    const support::DecodedChar c = support::decode_utf8(rest, i);
    if (support::is_unicode_whitespace(c.code_point)) return rest.substr(0, i);
    i += c.length;
  }
  return rest;
}

}  // namespace

std::vector<TextEdit> append_to_list(std::string_view text, std::optional<std::uint32_t> open,
                                     std::span<const TextRange> elements, std::string_view element) {
  // An empty list needs no comma. With "u()" and `open` at 1, the ")" is found at 2 and the
  // element goes there; if no ")" follows, it goes straight after the "(". An unknown or
  // out-of-range `open` yields no edits, so a caller must be ready for an empty result.
  if (elements.empty()) {
    if (!open || *open >= text.size()) return {};
    const std::size_t close = text.find(')', *open + 1);
    const auto at = static_cast<std::uint32_t>(close == std::string_view::npos ? *open + 1 : close);
    return {TextEdit{{at, at}, std::string(element)}};
  }
  // The gap before the last entry decides the layout: from the end of the previous entry or, for a
  // single entry, from the "(". Only this gap counts, so a list that wraps earlier but ends in "b,
  // c" is continued on the same line.
  const TextRange last = elements.back();
  bool per_line = false;
  if (elements.size() >= 2) {
    per_line = breaks_line(text, elements[elements.size() - 2].end, last.start);
  } else if (open) {
    per_line = breaks_line(text, *open, last.start);
  }
  const std::string indent = line_indent(text, last.start);
  const auto [after, line_comment] = after_same_line_comments(text, last.end);
  // A comma placed after "//" would become part of the comment, hence two insertions. "  .a(x) //
  // in" becomes "  .a(x), // in" followed by "  .b(y)" on a new line, even when the list is
  // otherwise written on one line. The comma's offset is the smaller one, which keeps the edits
  // sorted.
  if (line_comment) {
    return {TextEdit{{last.end, last.end}, ","},
            TextEdit{{after, after}, fmt::format("\n{}{}", indent, element)}};
  }
  // `indent` is empty when other text precedes the last entry on its line, so a new line then
  // starts at column zero.
  const std::string separator = per_line ? fmt::format(",\n{}", indent) : std::string(", ");
  return {TextEdit{{after, after}, fmt::format("{}{}", separator, element)}};
}

std::pair<std::uint32_t, bool> after_same_line_comments(std::string_view text, std::uint32_t offset) {
  std::uint32_t p = offset;
  while (p <= text.size()) {
    std::size_t q = p;
    while (q < text.size() && is_blank(text[q])) ++q;
    // `p` never exceeds the text size inside the loop and `q` stops at the end, so this
    // subtraction cannot wrap.
    if (text.size() - q < 2) return {p, false};
    if (text.substr(q, 2) == "//") {
      // The line feed itself is not stepped over; a comment on the last line ends at the end of
      // the text.
      const std::size_t feed = text.find('\n', q);
      return {static_cast<std::uint32_t>(feed == std::string_view::npos ? text.size() : feed), true};
    }
    if (text.substr(q, 2) != "/*") return {p, false};
    const std::size_t close = text.find("*/", q + 1);
    // A block comment that is unclosed or spans lines stops the scan in front of it, so the new
    // entry goes before that comment.
    if (close == std::string_view::npos || text.substr(q, close - q).find('\n') != std::string_view::npos) {
      return {p, false};
    }
    p = static_cast<std::uint32_t>(close + 2);
  }
  return {offset, false};
}

std::string line_indent(std::string_view text, std::uint32_t offset) {
  if (offset > text.size() || !is_char_boundary(text, offset)) return {};
  // The search starts at the character before `offset`, so a line feed at `offset` itself is not
  // taken for the start of the line. Offset 0 is handled apart because `offset - 1` would wrap
  // around.
  const std::size_t feed = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
  const std::string_view stretch = text.substr(start, offset - start);
  if (!std::all_of(stretch.begin(), stretch.end(), is_blank)) return {};
  return std::string(stretch);
}

std::pair<bool, std::size_t> skip_group(std::span<const Token> tokens, std::size_t index) {
  const auto is = [&](std::size_t i, std::string_view s) {
    return tokens[i].kind == TokenKind::Symbol && tokens[i].text == s;
  };
  // The two failures differ in the index: unchanged when there is no "(" here, the token count
  // when the group is never closed.
  if (index >= tokens.size() || !is(index, "(")) return {false, index};
  std::size_t depth = 0;
  for (std::size_t i = index; i < tokens.size() && tokens[i].kind != TokenKind::Eof; ++i) {
    if (is(i, "(")) {
      // The first token is known to be "(", so `depth` is at least 1 before any ")" lowers it. For
      // the six tokens of "(a(b))" it runs 1, 2, 1, 0 and the result is index 6.
      ++depth;
    } else if (is(i, ")") && --depth == 0) {
      return {true, i + 1};
    }
  }
  return {false, tokens.size()};
}

std::optional<std::uint32_t> conn_list_open(std::string_view text, std::uint32_t instance_end,
                                            bool has_connections, std::uint32_t first_connection) {
  std::size_t open = std::string_view::npos;
  // With connections present, searching backwards from the first one avoids the parentheses inside
  // the connections themselves. Without any, as in "leaf u1 ();", the last ")" is found first and
  // then the "(" before it.
  if (has_connections) {
    if (first_connection > text.size() || !is_char_boundary(text, first_connection)) return std::nullopt;
    open = text.substr(0, first_connection).rfind('(');
  } else {
    const std::size_t close = text.substr(0, std::min<std::size_t>(instance_end, text.size())).rfind(')');
    if (close != std::string_view::npos) open = text.substr(0, close).rfind('(');
  }
  if (open == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint32_t>(open);
}

std::string missing_parens(std::string_view instance, std::string_view path) {
  return fmt::format("tarvek cannot find the connection list of `{}` in {}; no edits were made.", instance,
                     scope::display(path));
}

std::string at_site(std::string_view instance, std::string_view path,
                    const vlog_parser::line_index::LineIndex& lines, std::uint32_t offset) {
  return fmt::format("`{}` ({}:{})", instance, scope::display(path), line_of(lines, offset));
}

std::string first_line(std::string_view text) {
  std::string_view line = support::trim(text);
  // Without a line feed, `find` returns `npos` and `substr` keeps the whole text.
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(support::trim_end(line));
}

Refusable<support::Unit> guard_conditionals(std::span<const Directive> directives, std::uint32_t offset,
                                            std::string_view description, std::string_view text,
                                            std::string_view path, std::vector<std::string>& notes) {
  // Without directives there is nothing to note, and the line index is not built.
  if (directives.empty()) return support::Unit{};
  const vlog_parser::line_index::LineIndex lines(text);
  const auto site = [&](const Directive& d) {
    return fmt::format("`{}` at {}:{}", first_line(d.text), scope::display(path),
                       line_of(lines, d.range.start));
  };
  // `depth` may go negative and so reveals an `endif without an opener, which the `open` stack
  // alone would hide. The stack remembers which directive to name in the refusal.
  int depth = 0;
  std::vector<const Directive*> open;
  for (const Directive& d : directives) {
    // Only directives before the edit decide which arm it lands in. `else and `elsif leave the
    // depth alone, because either side of them is still inside a conditional.
    if (d.range.start >= offset) continue;
    const std::string_view word = first_word(d.text);
    if (word == "`ifdef" || word == "`ifndef") {
      ++depth;
      open.push_back(&d);
    } else if (word == "`endif") {
      --depth;
      if (!open.empty()) open.pop_back();
    }
  }
  if (depth < 0) {
    return support::fail(fmt::format(
        "the compiler directives in {} do not balance, so tarvek cannot tell whether a new port would be "
        "conditionally compiled; it made no edits.",
        description));
  }
  // With `ifdef A, `ifdef B and one `endif before the offset, the depth is 1 and the opener named
  // is `ifdef A, the innermost one still open.
  if (depth > 0) {
    const std::string opener = open.empty() ? std::string() : " opened by " + site(*open.back());
    return support::fail(
        fmt::format("{} is conditionally compiled, and the new port would land inside the arm{}; a port "
                    "added to one arm of "
                    "an `ifdef does not exist in the other, so tarvek made no edits — place it by hand.",
                    description, opener));
  }
  // The note shows the first directive and counts the rest, including those after the offset:
  // three directives give ", and 2 more". `directives` is known to be non-empty here, so the
  // subtraction cannot wrap.
  const std::size_t others = directives.size() - 1;
  const std::string more = others == 0 ? std::string() : fmt::format(", and {} more", others);
  notes.push_back(
      fmt::format("{} carries compiler directives ({}{}), so what ports it declares depends on the "
                  "configuration; tarvek added "
                  "the port outside every conditional arm.",
                  description, site(directives.front()), more));
  return support::Unit{};
}

namespace {

// The directives written among the qualifiers of a declaration item, which
// stand among the body's items as much as one written between two items.
ast::List<ast::ListDirective> qualifier_directives(const ast::Item& item) {
  if (const auto* d = ast::get_if<ast::item::DataDecl>(item.kind)) return d->decl.qualifier_directives;
  if (const auto* f = ast::get_if<ast::item::Function>(item.kind)) return f->sub.qualifier_directives;
  if (const auto* t = ast::get_if<ast::item::Task>(item.kind)) return t->sub.qualifier_directives;
  if (const auto* c = ast::get_if<ast::item::Class>(item.kind)) return c->qualifier_directives;
  return {};
}

}  // namespace

// An item adds its own directive, if it is one, and then those among its qualifiers. Leaving out
// the latter would hide an `ifdef written there from `guard_conditionals` and upset its depth
// count.
std::vector<Directive> body_directives(ast::List<ast::Item> items) {
  std::vector<Directive> out;
  for (const ast::Item& item : items) {
    if (const auto* d = ast::get_if<ast::item::Directive>(item.kind)) {
      out.push_back({std::string(d->text.text), d->text.range});
    }
    for (const ast::ListDirective& d : qualifier_directives(item))
      out.push_back({std::string(d.text), d.range});
  }
  return out;
}

std::vector<Directive> list_directives(ast::List<ast::ListDirective> directives) {
  std::vector<Directive> out;
  out.reserve(directives.size());
  for (const ast::ListDirective& d : directives) out.push_back({std::string(d.text), d.range});
  return out;
}

// Gives `append_to_list` its `elements`; the port order must be kept, as the last range marks
// where the new entry goes.
std::vector<TextRange> element_spans(std::span<const DeclaredPort> ports) {
  std::vector<TextRange> out;
  out.reserve(ports.size());
  for (const DeclaredPort& p : ports) out.push_back(p.range);
  return out;
}

}  // namespace vlog_refactor::ports
