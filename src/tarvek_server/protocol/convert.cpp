#include "tarvek_server/protocol/convert.h"

#include <algorithm>
#include <cstring>

#include "support/unicode.h"
#include "vlog_parser/lexer/line_ends.h"

namespace tarvek_server::convert {

namespace {

// Bytes between two UTF-16 checkpoints: a conversion decodes at most this
// many bytes twice, and the checkpoints cost a sixteenth of the text's size.
constexpr std::uint32_t kStep = 64;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters are what support::decode_utf8 reads one after the other from the
// text's start: a malformed byte is a character of one unit on its own, so any
// byte that is not a continuation byte starts one.
std::uint32_t utf16_units(char32_t code_point) { return code_point > 0xFFFF ? 2 : 1; }

// The first character start at or after `from`: past the rest of a character
// that began in the three bytes before it.
std::uint32_t start_at_or_after(std::string_view text, std::uint32_t from) {
  for (std::uint32_t back = 1; back <= 3 && back <= from; ++back) {
    if (is_continuation(text[from - back])) continue;
    const std::uint32_t length = support::decode_utf8(text, from - back).length;
    return length > back ? from - back + length : from;
  }
  return from;
}

bool is_ascii(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0x80) != 0) return false;
  }
  return true;
}

// Entry k: the UTF-16 units of the characters that start before k * kStep.
std::vector<std::uint32_t> step_units(std::string_view text) {
  std::vector<std::uint32_t> units(text.size() / kStep + 1);
  std::uint32_t sum = 0;
  std::size_t filled = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    for (; filled * kStep <= i; ++filled) units[filled] = sum;
    if (i % kStep == 0 && is_ascii(text.substr(i, kStep))) {
      const std::size_t step = std::min<std::size_t>(kStep, text.size() - i);
      sum += static_cast<std::uint32_t>(step);
      i += step;
      continue;
    }
    const support::DecodedChar c = support::decode_utf8(text, i);
    sum += utf16_units(c.code_point);
    i += c.length;
  }
  for (; filled < units.size(); ++filled) units[filled] = sum;
  return units;
}

}  // namespace

LineTable::LineTable(std::string_view text) {
  if (vlog_parser::line_ends::has_lone_cr(text)) starts_ = vlog_parser::line_ends::editor_line_starts(text);
  if (!is_ascii(text)) units_ = step_units(text);
}

Positions::Positions(std::string_view text, const vlog_parser::line_index::LineIndex& index,
                     const LineTable& table)
    : text_(text),
      starts_(table.starts_.empty() ? index.line_starts() : table.starts_),
      units_(table.units_) {}

std::uint32_t Positions::clamp(std::uint32_t offset) const {
  std::uint32_t o = std::min(offset, size());
  while (o > 0 && o < size() && is_continuation(text_[o])) --o;
  return o;
}

// 0-based line holding the (clamped) offset.
std::uint32_t Positions::line_of(std::uint32_t offset) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::uint32_t>(after - starts_.begin()) - 1;
}

// line_of(offset) for an offset on `line` or a later one: the lines ahead are
// probed at doubling distances, so nearby lines cost a step or two.
std::uint32_t Positions::line_from(std::uint32_t line, std::uint32_t offset) const {
  std::size_t low = line;
  std::size_t step = 1;
  while (low + step < starts_.size() && starts_[low + step] <= offset) {
    low += step;
    step *= 2;
  }
  const std::size_t high = std::min(starts_.size(), low + step);
  const auto after = std::upper_bound(starts_.begin() + low + 1, starts_.begin() + high, offset);
  return static_cast<std::uint32_t>(after - starts_.begin()) - 1;
}

// Offset of the last byte of the break that ends `line` (its "\n", or its lone
// "\r"), or the text end for the last line.
std::uint32_t Positions::break_at(std::uint32_t line) const {
  return line + 1 < starts_.size() ? starts_[line + 1] - 1 : size();
}

// Where `line`'s content ends: before its whole line break.
std::uint32_t Positions::content_end(std::uint32_t line) const {
  std::uint32_t end = break_at(line);
  if (end < size() && text_[end] == '\n' && end > starts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

// UTF-16 units of the characters before `offset`, a character start: the
// nearest checkpoint plus a walk of less than one step.
std::uint32_t Positions::units_before(std::uint32_t offset) const {
  if (units_.empty()) return offset;
  const std::uint32_t step = offset / kStep;
  std::uint32_t units = units_[step];
  for (std::uint32_t i = start_at_or_after(text_, step * kStep); i < offset;) {
    const support::DecodedChar c = support::decode_utf8(text_, i);
    units += utf16_units(c.code_point);
    i += c.length;
  }
  return units;
}

// The first character start in [start, end] with `character` units between
// it and `start`, else `end`: the last checkpoint short of the target, then a
// walk of less than one step. `start` and `end` are character starts.
std::uint32_t Positions::offset_of_units(std::uint32_t start, std::uint32_t end,
                                         std::uint32_t character) const {
  std::uint32_t i = start;
  std::uint64_t units = units_before(start);
  const std::uint64_t target = units + character;
  const auto first = units_.begin() + (start + kStep - 1) / kStep;
  const auto last = units_.begin() + end / kStep + 1;
  if (first < last) {
    const auto reached =
        std::lower_bound(first, last, target, [](std::uint32_t u, std::uint64_t t) { return u < t; });
    if (reached != first) {
      const auto step = static_cast<std::uint32_t>(reached - 1 - units_.begin());
      i = start_at_or_after(text_, step * kStep);
      units = units_[step];
    }
  }
  while (i < end && units < target) {
    const support::DecodedChar c = support::decode_utf8(text_, i);
    units += utf16_units(c.code_point);
    i += c.length;
  }
  return std::min(i, end);
}

// The position of a clamped offset that lies on `line`.
Position Positions::at(std::uint32_t offset, std::uint32_t line) const {
  const std::uint32_t start = starts_[line];
  if (offset > start && text_[offset - 1] == '\r') --offset;  // on the "\n" of a "\r\n"
  return {line, units_before(offset) - units_before(start)};
}

Position Positions::position(std::uint32_t offset) const {
  const std::uint32_t o = clamp(offset);
  return at(o, line_of(o));
}

Range Positions::range(vlog_parser::span::TextRange range) const { return RangeCursor(*this).range(range); }

Range RangeCursor::range(vlog_parser::span::TextRange range) {
  const Positions& p = positions_;
  const std::uint32_t start = p.clamp(range.start);
  const std::uint32_t end = p.clamp(range.end);
  line_ = start >= p.starts_[line_] ? p.line_from(line_, start) : p.line_of(start);
  return {p.at(start, line_), p.at(end, end >= start ? p.line_from(line_, end) : p.line_of(end))};
}

std::uint32_t Positions::offset(Position pos) const {
  if (pos.line >= starts_.size()) return size();
  const std::uint32_t start = starts_[pos.line];
  const std::uint32_t end = content_end(pos.line);
  if (units_.empty()) return pos.character >= end - start ? end : start + pos.character;
  return offset_of_units(start, end, pos.character);
}

Range Positions::diagnostic_range(vlog_parser::span::TextRange range) const {
  if (range.start != range.end) return this->range(range);
  std::uint32_t line = line_of(clamp(range.start));
  if (starts_[line] == content_end(line) && line > 0) --line;
  return {position(starts_[line]), position(content_end(line))};
}

std::string_view Positions::whole_lines(std::uint32_t start, std::uint32_t end) const {
  const std::uint32_t first = line_of(std::min(start, size()));
  const std::uint32_t last = line_of(std::min(end, size()));
  const std::uint32_t from = starts_[first];
  const std::uint32_t to = break_at(last);
  if (from > to) return {};
  return text_.substr(from, to - from);
}

}  // namespace tarvek_server::convert
