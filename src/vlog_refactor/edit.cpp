/*
 * Applies sorted byte-range replacements to a text and answers how far the same edits move later
 * offsets. Application walks the edits once, with a cursor into the old text, and gives up at the
 * first bad range. The shift is built once from the edit list as two sorted tables that its
 * queries search, so its public edit list must not change after that.
 */
#include "vlog_refactor/edit.h"

#include <algorithm>
#include <iterator>

namespace vlog_refactor {

bool is_char_boundary(std::string_view text, std::uint32_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  // A UTF-8 continuation byte has the bits 10xxxxxx, so any other byte starts a character.
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

std::optional<std::string> apply(std::string_view text, std::span<const TextEdit> edits) {
  std::string out;
  out.reserve(text.size());
  std::uint32_t cursor = 0;
  for (const TextEdit& e : edits) {
    const TextRange r = e.range;
    // An edit may start exactly at the cursor, so several insertions at one offset pass and land
    // in list order.
    if (r.start < cursor || r.end < r.start || r.end > text.size()) return std::nullopt;
    if (!is_char_boundary(text, r.start) || !is_char_boundary(text, r.end)) return std::nullopt;
    out.append(text.substr(cursor, r.start - cursor));
    out.append(e.new_text);
    cursor = r.end;
  }
  out.append(text.substr(cursor));
  return out;
}

Shift Shift::of(std::span<const TextEdit> edits) {
  Shift s;
  s.edits.reserve(edits.size());
  for (const TextEdit& e : edits) {
    s.edits.emplace_back(e.range, static_cast<std::uint32_t>(e.new_text.size()));
  }
  const auto n = static_cast<std::uint32_t>(s.edits.size());
  s.by_range_.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) s.by_range_[i] = i;
  const auto before = [&](std::uint32_t a, std::uint32_t b) {
    const TextRange x = s.edits[a].first;
    const TextRange y = s.edits[b].first;
    if (x.start != y.start) return x.start < y.start;
    return x.end != y.end ? x.end < y.end : a < b;
  };
  if (!std::is_sorted(s.by_range_.begin(), s.by_range_.end(), before))
    std::sort(s.by_range_.begin(), s.by_range_.end(), before);
  s.growth_by_end_.reserve(n);
  for (const auto& [old, length] : s.edits) {
    s.growth_by_end_.emplace_back(
        old.end, static_cast<std::int64_t>(length) - (static_cast<std::int64_t>(old.end) - old.start));
  }
  const auto by_end = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(s.growth_by_end_.begin(), s.growth_by_end_.end(), by_end))
    std::stable_sort(s.growth_by_end_.begin(), s.growth_by_end_.end(), by_end);
  std::int64_t total = 0;
  // Turns single growths into running totals: growths 2 and -1 at ends 3 and 9 become 2 and 1.
  for (auto& [end, growth] : s.growth_by_end_) {
    total += growth;
    growth = total;
  }
  return s;
}

std::int64_t Shift::growth_before(std::uint32_t offset) const {
  // Steps past all entries that share an end, so the one before holds their full total.
  const auto it = std::upper_bound(growth_by_end_.begin(), growth_by_end_.end(), offset,
                                   [](std::uint32_t at, const auto& e) { return at < e.first; });
  return it == growth_by_end_.begin() ? 0 : std::prev(it)->second;
}

std::optional<std::uint32_t> Shift::exact(TextRange range) const {
  // Equal ranges are ordered by index, so the lower bound is the earliest such edit.
  const auto it =
      std::lower_bound(by_range_.begin(), by_range_.end(), range, [&](std::uint32_t i, TextRange r) {
        const TextRange x = edits[i].first;
        return x.start != r.start ? x.start < r.start : x.end < r.end;
      });
  if (it == by_range_.end() || edits[*it].first != range) return std::nullopt;
  return edits[*it].second;
}

}  // namespace vlog_refactor
