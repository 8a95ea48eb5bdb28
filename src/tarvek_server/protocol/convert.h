#pragma once

// The edge between byte offsets (everything inside the libraries) and protocol
// positions: lines from 0, characters in UTF-16 code units. Lines are the
// protocol's: "\r\n", "\n" and a lone "\r" each end one. The parser's
// LineIndex counts only "\n" (Verilog line numbers), so a text with a lone
// "\r" gets its own line starts here.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/span.h"

namespace tarvek_server::convert {

// A protocol position: 0-based line, UTF-16 code units from the line's start.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;

  friend bool operator==(const Position&, const Position&) = default;
};

// A protocol range: two positions.
struct Range {
  Position start;
  Position end;

  friend bool operator==(const Range&, const Range&) = default;
};

// What converting in a text needs beyond the text and its parser LineIndex,
// built once per text in one pass: the protocol's line starts when they differ
// from the parser's (the text has a lone "\r"), and UTF-16 counts at fixed
// steps when the text is not all ASCII. A text with neither allocates nothing.
class LineTable {
 public:
  LineTable() = default;  // the table of any ASCII text without a lone "\r"
  explicit LineTable(std::string_view text);

  // Whether the text has a lone "\r": then its protocol lines are not the
  // parser's.
  bool lone_cr() const { return !starts_.empty(); }

 private:
  friend class Positions;
  std::vector<std::uint32_t> starts_;  // empty: the parser's line starts are the protocol's
  std::vector<std::uint32_t> units_;   // UTF-16 units before each step; empty: ASCII
};

// A borrowed view of a text, its parser LineIndex and its LineTable; copies
// nothing. All three must outlive the view and belong to the same text. Every
// conversion is total (offsets and positions beyond the text clamp) and takes
// time independent of the line's length, so converting many ranges is linear:
// 100k diagnostics on one 1 MB line convert in about 1 ms of the 300-650 ms
// that bench_diagnostics' BM_OpenNested rows take from didOpen to publishing.
// A malformed UTF-8 byte counts as a character of one unit.
class Positions {
 public:
  friend class RangeCursor;

  Positions(std::string_view text, const vlog_parser::line_index::LineIndex& index, const LineTable& table);

  // The position of `offset`, clamped to the text and moved back to the start
  // of the character it falls in. The "\n" of a "\r\n" sits where its "\r"
  // does.
  Position position(std::uint32_t offset) const;

  // The 0-based protocol line of `offset`, clamped to the text: position(offset).line.
  std::uint32_t line(std::uint32_t offset) const { return line_of(clamp(offset)); }

  // Both ends of `range` converted as position() converts them, the end
  // searched for from the start's line: a range spans few lines.
  Range range(vlog_parser::span::TextRange range) const;

  // The byte offset of `pos`: the text length for a line past the last; a
  // character past the line's content clamps to the content's end (before its
  // line break); a character between the two halves of a surrogate pair gives
  // the offset after that character.
  std::uint32_t offset(Position pos) const;

  // A non-empty range converted end by end. An empty one is widened to the
  // whole line that holds it, or to the previous line when that line is empty
  // and is not the first, so that it can be underlined.
  Range diagnostic_range(vlog_parser::span::TextRange range) const;

  // From the start of the line holding `start` to the end of the line holding
  // `end`: before its "\n" (a "\r" before that "\n" is kept) or its lone "\r";
  // empty when `start` lies on a later line than `end`.
  std::string_view whole_lines(std::uint32_t start, std::uint32_t end) const;

 private:
  std::uint32_t size() const { return static_cast<std::uint32_t>(text_.size()); }
  std::uint32_t clamp(std::uint32_t offset) const;
  std::uint32_t line_of(std::uint32_t offset) const;
  std::uint32_t line_from(std::uint32_t line, std::uint32_t offset) const;
  Position at(std::uint32_t offset, std::uint32_t line) const;
  std::uint32_t break_at(std::uint32_t line) const;
  std::uint32_t content_end(std::uint32_t line) const;
  std::uint32_t units_before(std::uint32_t offset) const;
  std::uint32_t offset_of_units(std::uint32_t start, std::uint32_t end, std::uint32_t character) const;

  std::string_view text_;
  std::span<const std::uint32_t> starts_;
  std::span<const std::uint32_t> units_;
};

// Converts many ranges in roughly ascending order, as Positions::range does:
// each start is searched for from the line of the start before, so an answer
// that walks a file in order does not pay a binary search per range.
class RangeCursor {
 public:
  explicit RangeCursor(const Positions& positions) : positions_(positions) {}

  Range range(vlog_parser::span::TextRange range);

 private:
  const Positions& positions_;
  std::uint32_t line_ = 0;  // the line of the last start
};

}  // namespace tarvek_server::convert
