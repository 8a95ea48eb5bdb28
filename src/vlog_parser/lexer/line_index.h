#pragma once

// Line and column lookup over one text. A LineIndex owns its line starts and
// holds no view into the text; it is never changed after it is built, so any
// number of threads may read it.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vlog_parser::line_index {

// Line start offsets of a text. Only the line feed ends a line; a carriage
// return is an ordinary byte of its line. Lines and byte columns are 1-based.
class LineIndex {
 public:
  LineIndex() : line_starts_{0} {}
  explicit LineIndex(std::string_view text);
  // From the line starts of a text of `len` bytes, as the lexer collects them:
  // 0 first, then the offset after each line feed, ascending.
  LineIndex(std::vector<std::uint32_t> line_starts, std::uint32_t len)
      : line_starts_(std::move(line_starts)), len_(len) {}

  // (line, column) of `offset`; offsets past the end count as the end.
  std::pair<std::uint32_t, std::uint32_t> line_col(std::uint32_t offset) const;

  const std::vector<std::uint32_t>& line_starts() const { return line_starts_; }
  std::uint32_t len() const { return len_; }

 private:
  std::vector<std::uint32_t> line_starts_;
  std::uint32_t len_ = 0;
};

}  // namespace vlog_parser::line_index
