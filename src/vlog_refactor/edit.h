#pragma once

// The edit model every refactoring shares: replacements of byte ranges in the
// old texts of a project's files, and the offset shift of one file's edits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_parser/lexer/span.h"

namespace vlog_refactor {

using vlog_parser::span::TextRange;

// Replaces `range` of a file's old text by `new_text` (empty: a deletion; an
// empty range: an insertion before the byte at its start).
struct TextEdit {
  TextRange range;
  std::string new_text;

  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// A refactoring's answer: each affected file's edits, sorted by (start, end),
// and sentences about places it deliberately left unchanged.
struct RefactorEdit {
  std::vector<std::pair<std::string, std::vector<TextEdit>>> edits;
  std::vector<std::string> notes;
};

// `text` with `edits` (sorted by start, then end) applied (call it qualified:
// unqualified, argument-dependent lookup also finds std::apply). Nothing when an
// edit starts before the previous one ends, ends past the text, or starts or
// ends inside a multi-byte character: a refactoring never hands out a text
// that silently lost part of the old one.
std::optional<std::string> apply(std::string_view text, std::span<const TextEdit> edits);

// Whether `offset` is the start of a character of `text` or its end.
bool is_char_boundary(std::string_view text, std::uint32_t offset);

// The offset shift of one file's edits: for each edit, in the file's edit
// order, its old range and the byte length of its new text, with two lookup
// tables made once so that mapping a place costs a binary search, not a scan
// of the edits (a rename of a name used 60,000 times in one file maps every
// reference of that file).
struct Shift {
  std::vector<std::pair<TextRange, std::uint32_t>> edits;

  static Shift of(std::span<const TextEdit> edits);

  // The growth (new length minus old length) of every edit that ends at or
  // before `offset`, added up.
  std::int64_t growth_before(std::uint32_t offset) const;
  // The new length of the first edit (in edit order) whose old range is
  // exactly `range`; nothing when none is.
  std::optional<std::uint32_t> exact(TextRange range) const;

 private:
  // Edit ends ascending, each with the growth of all edits ending at or before it.
  std::vector<std::pair<std::uint32_t, std::int64_t>> growth_by_end_;
  // Indices into `edits`, ordered by (start, end, index).
  std::vector<std::uint32_t> by_range_;
};

}  // namespace vlog_refactor
