/*
 * Converts between byte offsets and line/UTF-16 positions by combining a binary search over the
 * line starts with a decode of the one line concerned. Outgoing offsets are clamped to a character
 * start before their line is looked up; incoming positions are walked from the line's start until
 * their units are used up. Nothing is cached, so a conversion costs time in proportion to the
 * line's length.
 */
#include "tarvek_server/convert.h"

#include <algorithm>

#include "support/unicode.h"

namespace tarvek_server::convert {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::uint32_t utf16_units(char32_t code_point) { return code_point > 0xFFFF ? 2 : 1; }

}  // namespace

std::uint32_t Positions::clamp(std::uint32_t offset) const {
  // In "é" (two bytes) offset 1 moves back to 0; the text's end has no byte to inspect and stays.
  std::uint32_t o = std::min(offset, index_->len());
  while (o > 0 && o < text_.size() && is_continuation(text_[o])) --o;
  return o;
}

// 0-based line holding the (clamped) offset.
std::uint32_t Positions::line_of(std::uint32_t offset) const {
  const auto& starts = index_->line_starts();
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<std::uint32_t>(after - starts.begin()) - 1;
}

// Offset of the "\n" that ends `line`, or the text end for the last line.
std::uint32_t Positions::line_end(std::uint32_t line) const {
  const auto& starts = index_->line_starts();
  return line + 1 < starts.size() ? starts[line + 1] - 1 : index_->len();
}

Position Positions::position(std::uint32_t offset) const {
  const std::uint32_t o = clamp(offset);
  const std::uint32_t line = line_of(o);
  std::uint32_t units = 0;
  for (std::uint32_t i = index_->line_starts()[line]; i < o;) {
    const support::DecodedChar c = support::decode_utf8(text_, i);
    units += utf16_units(c.code_point);
    i += c.length;
  }
  // In "a\r\n" offset 2 counts two units and gives 1, as offset 1 does. The line-start check keeps
  // the look-back inside this line.
  if (o > index_->line_starts()[line] && text_[o - 1] == '\r') --units;
  return {line, units};
}

std::uint32_t Positions::offset(Position pos) const {
  const auto& starts = index_->line_starts();
  if (pos.line >= starts.size()) return index_->len();
  const std::uint32_t start = starts[pos.line];
  std::uint32_t end = line_end(pos.line);
  if (end > start && text_[end - 1] == '\r') --end;
  std::uint32_t units = 0;
  std::uint32_t i = start;
  while (i < end && units < pos.character) {
    const support::DecodedChar c = support::decode_utf8(text_, i);
    units += utf16_units(c.code_point);
    i += c.length;
  }
  return std::min(i, end);
}

Range Positions::diagnostic_range(vlog_parser::span::TextRange range) const {
  if (range.start != range.end) return {position(range.start), position(range.end)};
  std::uint32_t line = line_of(clamp(range.start));
  const auto& starts = index_->line_starts();
  if (starts[line] == line_end(line) && line > 0) --line;
  return {position(starts[line]), position(line_end(line))};
}

std::string_view Positions::whole_lines(std::uint32_t start, std::uint32_t end) const {
  const std::uint32_t first = line_of(std::min(start, index_->len()));
  const std::uint32_t last = line_of(std::min(end, index_->len()));
  const std::uint32_t from = index_->line_starts()[first];
  const std::uint32_t to = line_end(last);
  // Without this the unsigned `to - from` would wrap when `start` is on a later line.
  if (from > to) return {};
  return text_.substr(from, to - from);
}

}  // namespace tarvek_server::convert
