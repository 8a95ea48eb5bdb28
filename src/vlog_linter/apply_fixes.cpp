/*
 * Builds a new text by splicing in the edits of the findings' safe fixes. Each fix becomes a
 * sorted group of edits, the groups are ordered by their first start, and one pass from left to
 * right copies the untouched text between edits. The cursor, the end of the last replaced range in
 * the original text, decides whether the next group still fits.
 */
#include "vlog_linter/apply_fixes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vlog_linter::violation {

namespace {

// UTF-8 continuation bytes look like 10xxxxxx, so the mask gives 0x80 for them and the offset
// would cut a character.
bool on_boundary(std::string_view text, std::uint32_t offset) {
  return offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The fix's edits in text order; none when two of them overlap.
std::optional<std::vector<Edit>> group_of(const Fix& fix) {
  std::vector<Edit> edits = fix.edits;
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
  });
  for (std::size_t i = 1; i < edits.size(); ++i) {
    // Edits that only touch pass: 3..5 then 5..7 is kept, 3..5 then 4..6 rejects the whole fix.
    if (edits[i].range.start < edits[i - 1].range.end) return std::nullopt;
  }
  // The sort in apply_fixes calls front() on each group, so an empty one must not get that far.
  if (edits.empty()) return std::nullopt;
  return edits;
}

// A group goes in whole or not at all, so a fix never lands half-done.
bool applicable(std::string_view text, std::uint32_t cursor, const std::vector<Edit>& edits) {
  for (const Edit& e : edits) {
    if (e.range.start < cursor || e.range.end > text.size() || e.range.start > e.range.end) return false;
    if (!on_boundary(text, e.range.start) || !on_boundary(text, e.range.end)) return false;
    // This moves a by-value copy, so a rejected group leaves the caller's cursor alone.
    cursor = e.range.end;
  }
  return true;
}

}  // namespace

Applied apply_fixes(std::string_view text, std::span<const Violation> findings) {
  std::vector<std::vector<Edit>> groups;
  for (const Violation& v : findings) {
    if (!v.fix || v.fix->applicability != Applicability::Safe) continue;
    if (auto group = group_of(*v.fix)) groups.push_back(std::move(*group));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.front().range.start < b.front().range.start;
  });
  Applied out;
  std::uint32_t cursor = 0;
  for (const auto& group : groups) {
    if (!applicable(text, cursor, group)) continue;
    ++out.fixes;
    for (const Edit& e : group) {
      out.text.append(text.substr(cursor, e.range.start - cursor));
      out.text.append(e.text);
      cursor = e.range.end;
    }
  }
  if (cursor < text.size()) out.text.append(text.substr(cursor));
  return out;
}

}  // namespace vlog_linter::violation
