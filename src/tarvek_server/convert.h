#pragma once

// The edge between byte offsets (everything inside the libraries) and protocol
// positions: lines from 0, characters in UTF-16 code units. Only "\n" ends a
// line; a "\r" before it is part of the line's text but never counted at the
// end of a line's content.

#include <cstdint>
#include <string_view>

#include "vlog_parser/line_index.h"
#include "vlog_parser/span.h"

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

// A borrowed view of a text and its line index; copies nothing. Both must
// outlive the view, and `index` must have been built from `text`. Every
// conversion is total: offsets and positions beyond the text clamp.
class Positions {
 public:
  Positions(std::string_view text, const vlog_parser::line_index::LineIndex& index)
      : text_(text), index_(&index) {}

  // The position of `offset`, clamped to the text and moved back to the start
  // of the character it falls in. A "\r" just before the offset is not
  // counted, so the "\n" of a "\r\n" sits where its "\r" does.
  Position position(std::uint32_t offset) const;

  // The byte offset of `pos`: the text length for a line past the last; a
  // character past the line's content clamps to the content's end (before a
  // final "\r"); a character between the two halves of a surrogate pair gives
  // the offset after that character.
  std::uint32_t offset(Position pos) const;

  // A non-empty range converted end by end. An empty one is widened to the
  // whole line that holds it, or to the previous line when that line is empty
  // and is not the first, so that it can be underlined.
  Range diagnostic_range(vlog_parser::span::TextRange range) const;

  // From the start of the line holding `start` to the end of the line holding
  // `end` (before its "\n"); empty when `start` lies on a later line than `end`.
  std::string_view whole_lines(std::uint32_t start, std::uint32_t end) const;

 private:
  std::uint32_t clamp(std::uint32_t offset) const;
  std::uint32_t line_of(std::uint32_t offset) const;
  std::uint32_t line_end(std::uint32_t line) const;

  std::string_view text_;
  const vlog_parser::line_index::LineIndex* index_;
};

}  // namespace tarvek_server::convert
