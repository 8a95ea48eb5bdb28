/*
 * Collects the offset after each line feed once, then answers position queries by binary search
 * over them.
 */
#include "vlog_parser/lexer/line_index.h"

#include <algorithm>
#include <cstring>

namespace vlog_parser::line_index {

LineIndex::LineIndex(std::string_view text) : len_(static_cast<std::uint32_t>(text.size())) {
  line_starts_.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p < end;) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) break;
    p = static_cast<const char*>(lf) + 1;
    line_starts_.push_back(static_cast<std::uint32_t>(p - begin));
  }
}

std::pair<std::uint32_t, std::uint32_t> LineIndex::line_col(std::uint32_t offset) const {
  const std::uint32_t o = std::min(offset, len_);
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), o);
  const auto line = static_cast<std::uint32_t>(after - line_starts_.begin());
  return {line, o - line_starts_[line - 1] + 1};
}

}  // namespace vlog_parser::line_index
