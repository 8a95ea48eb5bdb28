#include "vlog_linter/rules/text_lines.h"

#include <algorithm>

namespace vlog_linter::rules::text_lines {

bool overlaps_string(std::span<const context::TextRange> strings, context::TextRange run) {
  // Token order makes the ranges sorted by start and by end alike.
  const auto it =
      std::upper_bound(strings.begin(), strings.end(), run.start,
                       [](std::uint32_t offset, const context::TextRange& s) { return offset < s.end; });
  return it != strings.end() && it->start < run.end;
}

}  // namespace vlog_linter::rules::text_lines
