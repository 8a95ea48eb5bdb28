/*
 * Builds the nodes of the layout tree and measures them while they are built. Leaf builders count
 * the characters of their text, and parent builders fold the measures and flags of their children,
 * so children must exist before their parent. Nothing is updated later: a changed layout needs new
 * nodes up to the root. The nodes for line breaks are shared statics, while the others live in the
 * arena.
 */
#include "vlog_formatter/internal/doc.h"

#include <algorithm>

#include "support/overloaded.h"
#include "support/unicode.h"
#include "vlog_parser/lexer/escape.h"

namespace vlog_formatter::doc {

namespace {

// In UTF-8 the bytes after the first of a character have 10 as their top two bits; the mask keeps
// just those two.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Measures a text by its lines: "ab\ncdef\ng" gives first 2, inner 4 and last 1, with `width` left
// at 0. Without a newline only `width` is set.
Measure measure_text(std::string_view s) {
  Measure m;
  std::size_t nl = s.find('\n');
  if (nl == std::string_view::npos) {
    m.width = char_count(s);
    return m;
  }
  m.newline = true;
  m.first = char_count(s.substr(0, nl));
  std::size_t last_nl = s.rfind('\n');
  m.last = char_count(s.substr(last_nl + 1));
  std::size_t at = nl + 1;
  // Stopping at the last newline means that `find` succeeds on each pass. A text with a single
  // newline skips the loop and keeps `inner` at 0.
  while (at <= last_nl) {
    std::size_t next = s.find('\n', at);
    m.inner = std::max(m.inner, char_count(s.substr(at, next - at)));
    at = next + 1;
  }
  return m;
}

// The flat form of `a` followed by `b`.
Measure then(const Measure& a, const Measure& b) {
  if (!a.newline && !b.newline) return {a.width + b.width, 0, 0, 0, false};
  Measure m;
  m.newline = true;
  if (!a.newline) {
    // `a` lies wholly on the first line of `b`, so its width is added there; the branch below does
    // the same for `b` on the last line of `a`.
    m.first = a.width + b.first;
    m.inner = b.inner;
    m.last = b.last;
  } else if (!b.newline) {
    m.first = a.first;
    m.inner = a.inner;
    m.last = a.last + b.width;
  } else {
    m.first = a.first;
    // The last line of `a` and the first of `b` become one line that now lies between two
    // newlines. With 3 and 4 characters it enters the maximum as 7.
    m.inner = std::max({a.inner, b.inner, a.last + b.first});
    m.last = b.last;
  }
  return m;
}

const Doc* make_text(Arena& arena, Kind kind, std::string_view s, bool counts_flat) {
  Measure m = counts_flat ? measure_text(s) : Measure{};
  return arena.make<Doc>(kind, m, false, false);
}

// Copies the child pointers into the arena, so callers may pass a local array. The measure is
// folded from left to right, starting at zero, which is also the result for an empty list.
template <typename K>
const Doc* make_parent(Arena& arena, std::span<const Doc* const> children, bool is_group) {
  List<const Doc*> list = arena.copy(children);
  Measure m;
  bool hard = false;
  bool soft = false;
  for (const Doc* c : children) {
    m = then(m, c->flat);
    hard = hard || c->hard;
    soft = soft || c->soft;
  }
  // A group decides its own mode, so what it holds does not make its parent soft.
  return arena.make<Doc>(Kind{K{list}}, m, hard, is_group ? false : soft);
}

void dump_into(const Doc& d, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  auto quoted = [](std::string_view s) {
    return vlog_parser::escape::quoted(s, vlog_parser::escape::Style::ControlCharacters);
  };
  std::visit(support::overloaded{
                 [&](const kind::Text& k) { out += "Text " + quoted(k.text); },
                 [&](const kind::MultiLineText& k) { out += "MultiLineText " + quoted(k.text); },
                 [&](const kind::Line&) { out += "Line"; },
                 [&](const kind::SoftLine&) { out += "SoftLine"; },
                 [&](const kind::HardLine&) { out += "HardLine"; },
                 [&](const kind::BlankLine&) { out += "BlankLine"; },
                 [&](const kind::Group&) { out += "Group"; },
                 [&](const kind::Indent&) { out += "Indent"; },
                 [&](const kind::Concat&) { out += "Concat"; },
                 [&](const kind::IfBreak& k) { out += "IfBreak " + quoted(k.text); },
                 [&](const kind::Raw& k) { out += "Raw " + quoted(k.text); },
                 [&](const kind::HangingText& k) {
                   out += "HangingText drop " + std::to_string(k.drop) + " " + quoted(k.text);
                 },
             },
             d.kind);
  out += '\n';
  for (const Doc* c : d.children()) dump_into(*c, depth + 1, out);
}

}  // namespace

List<const Doc*> Doc::children() const {
  switch (id()) {
    case KindId::Group:
      return std::get<kind::Group>(kind).children;
    case KindId::Indent:
      return std::get<kind::Indent>(kind).children;
    case KindId::Concat:
      return std::get<kind::Concat>(kind).children;
    default:
      return {};
  }
}

std::uint32_t char_count(std::string_view text) {
  std::uint32_t n = 0;
  // Counts the bytes that start a character: "é" takes two bytes and adds 1.
  for (char c : text) n += is_continuation_byte(c) ? 0 : 1;
  return n;
}

const Doc* text(Arena& arena, std::string_view s) { return text_view(arena, arena.copy(s)); }
const Doc* text_view(Arena& arena, std::string_view s) { return make_text(arena, kind::Text{s}, s, true); }
const Doc* multi_line_text(Arena& arena, std::string_view s) {
  s = arena.copy(s);
  return make_text(arena, kind::MultiLineText{s}, s, true);
}
const Doc* raw(Arena& arena, std::string_view s) { return raw_view(arena, arena.copy(s)); }
const Doc* raw_view(Arena& arena, std::string_view s) {
  return arena.make<Doc>(Kind{kind::Raw{s}}, Measure{}, true, false);
}
const Doc* hanging_text(Arena& arena, std::string_view s, std::uint32_t drop) {
  s = arena.copy(s);
  // The trailing blanks of the first line are not printed, so they must not count in its width
  // either.
  const Measure first{char_count(support::trim_end(s.substr(0, s.find('\n')))), 0, 0, 0, false};
  return arena.make<Doc>(Kind{kind::HangingText{s, drop}}, first, true, false);
}
const Doc* if_break(Arena& arena, std::string_view s) {
  // Flat, an IfBreak is empty; its text counts only in broken mode.
  return arena.make<Doc>(Kind{kind::IfBreak{arena.copy(s)}}, Measure{}, false, true);
}

// The static node outlives every arena, so any document may hold its address. Its flat width of 1
// is the space it prints when flat; `soft_line` differs by having 0.
const Doc* line() {
  static const Doc node{Kind{kind::Line{}}, Measure{1, 0, 0, 0, false}, false, true};
  return &node;
}
const Doc* soft_line() {
  static const Doc node{Kind{kind::SoftLine{}}, Measure{}, false, true};
  return &node;
}
// `soft` stays false because this node starts a new line in both modes; `hard` is what parents
// inherit.
const Doc* hard_line() {
  static const Doc node{Kind{kind::HardLine{}}, Measure{}, true, false};
  return &node;
}
const Doc* blank_line() {
  static const Doc node{Kind{kind::BlankLine{}}, Measure{}, true, false};
  return &node;
}

const Doc* group(Arena& arena, std::span<const Doc* const> children) {
  return make_parent<kind::Group>(arena, children, true);
}
const Doc* indent(Arena& arena, std::span<const Doc* const> children) {
  return make_parent<kind::Indent>(arena, children, false);
}
const Doc* concat(Arena& arena, std::span<const Doc* const> children) {
  return make_parent<kind::Concat>(arena, children, false);
}

std::vector<const Doc*> join(std::span<const Doc* const> docs, const Doc* separator) {
  std::vector<const Doc*> out;
  // The guard matters for an empty list, where 0 * 2 - 1 would wrap to a huge size. Three
  // documents give five entries.
  out.reserve(docs.empty() ? 0 : docs.size() * 2 - 1);
  for (std::size_t i = 0; i < docs.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out.push_back(docs[i]);
  }
  return out;
}

std::string dump(const Doc& root) {
  std::string out;
  dump_into(root, 0, out);
  return out;
}

}  // namespace vlog_formatter::doc
