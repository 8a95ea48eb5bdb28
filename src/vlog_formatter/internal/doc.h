#pragma once

// The layout document: every layout decision of the formatter is a tree of
// Doc nodes, printed once per formatted text by `printer::print`. Nodes live
// in an arena (the one the formatting run owns) and are immutable; each node
// records at construction whether it holds a hard line and how wide its flat
// form is, so the printer never measures a subtree twice.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "vlog_parser/tree/arena.h"

namespace vlog_formatter::doc {

using Arena = vlog_parser::ast::Arena;
template <typename T>
using List = vlog_parser::ast::List<T>;

struct Doc;

namespace kind {
struct Text {  // one line, no newline
  std::string_view text;
};
struct MultiLineText {  // verbatim text whose inner lines must not move
  std::string_view text;
};
struct Line {};       // flat: one space; broken: a new line
struct SoftLine {};   // flat: nothing; broken: a new line
struct HardLine {};   // always a new line
struct BlankLine {};  // always an empty line, then a new line
struct Group {        // flat when it fits, else broken
  List<const Doc*> children;
};
struct Indent {  // children one level deeper
  List<const Doc*> children;
};
struct Concat {
  List<const Doc*> children;
};
struct IfBreak {  // printed only in a broken group
  std::string_view text;
};
struct Raw {  // verbatim source text, any number of lines, placed at the line's end
  std::string_view text;
};
// A comment or verbatim text of several lines that keeps its shape wherever
// its first line lands: a later line's blanks past `drop` (the column its
// first line started at in the source, less one) are kept as its offset from
// the printed first line; a line with fewer blanks starts at the indentation.
struct HangingText {
  std::string_view text;  // holds a newline
  std::uint32_t drop = 0;
};
}  // namespace kind

// The twelve kinds in their fixed order (the order is the kind's number).
using Kind =
    std::variant<kind::Text, kind::MultiLineText, kind::Line, kind::SoftLine, kind::HardLine, kind::BlankLine,
                 kind::Group, kind::Indent, kind::Concat, kind::IfBreak, kind::Raw, kind::HangingText>;

enum class KindId : std::uint8_t {
  Text,
  MultiLineText,
  Line,
  SoftLine,
  HardLine,
  BlankLine,
  Group,
  Indent,
  Concat,
  IfBreak,
  Raw,
  HangingText,
};

// The flat form of a node as the fits test sees it, in characters. Without a
// newline only `width` counts; with one (from a MultiLineText) the first
// line, the widest line between two newlines and the last line do.
struct Measure {
  std::uint32_t width = 0;  // all characters when there is no newline
  std::uint32_t first = 0;  // characters before the first newline
  std::uint32_t inner = 0;  // the widest line between two newlines
  std::uint32_t last = 0;   // characters after the last newline
  bool newline = false;
};

struct Doc {
  Kind kind;
  Measure flat;       // of a HangingText: the width of its first line
  bool hard = false;  // a HardLine, BlankLine, Raw or HangingText at any depth
  // A Line, SoftLine or IfBreak reached through Indent and Concat only: the
  // node measures differently in broken mode than flat.
  bool soft = false;

  KindId id() const { return static_cast<KindId>(kind.index()); }
  // The children of a Group, Indent or Concat; empty for every other kind.
  List<const Doc*> children() const;
};

static_assert(std::is_trivially_destructible_v<Doc>);

// Characters (Unicode scalar values) of a UTF-8 text; a malformed byte counts as one.
std::uint32_t char_count(std::string_view text);

// Node builders. Texts are copied into the arena unless the name says
// `_view`: a view must outlive the document (source slices do).
const Doc* text(Arena& arena, std::string_view s);
const Doc* text_view(Arena& arena, std::string_view s);
const Doc* multi_line_text(Arena& arena, std::string_view s);
const Doc* raw(Arena& arena, std::string_view s);
const Doc* raw_view(Arena& arena, std::string_view s);
// `s` holds a newline; its first line is printed without trailing white space.
const Doc* hanging_text(Arena& arena, std::string_view s, std::uint32_t drop);
const Doc* if_break(Arena& arena, std::string_view s);
// The four line kinds carry nothing, so one shared node of each serves every document.
const Doc* line();
const Doc* soft_line();
const Doc* hard_line();
const Doc* blank_line();
const Doc* group(Arena& arena, std::span<const Doc* const> children);
const Doc* indent(Arena& arena, std::span<const Doc* const> children);
const Doc* concat(Arena& arena, std::span<const Doc* const> children);

// The documents with `separator` between each two neighbours (shared: nodes
// are immutable); an empty or one-element list is returned as it is.
std::vector<const Doc*> join(std::span<const Doc* const> docs, const Doc* separator);

// Deterministic text of a document for tests: one node per line, children
// indented by two spaces, texts quoted.
std::string dump(const Doc& root);

}  // namespace vlog_formatter::doc
