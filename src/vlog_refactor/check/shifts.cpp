/*
 * Carries ranges and names of a file's old text over to its edited text. Building stores one Shift
 * per edited path, and each lookup finds that Shift before mapping through it. A path without one
 * keeps its ranges and names.
 */
#include "vlog_refactor/check/shifts.h"

#include <algorithm>
#include <limits>

namespace vlog_refactor::check {

Shifts Shifts::make(std::span<const FileText> sources, std::span<const EditGroup> groups,
                    std::string_view new_name) {
  Shifts s;
  s.new_name = std::string(new_name);
  for (const auto& [source, edits] : groups) {
    if (source >= sources.size()) continue;
    s.files.insert_or_assign(std::string(sources[source].path), Shift::of(edits));
  }
  return s;
}

const Shift* Shifts::shift_of(std::string_view path) const {
  // The map's transparent comparison lets the view be looked up without building a string; the
  // pointer returned points into `files`.
  const auto it = files.find(path);
  return it == files.end() ? nullptr : &it->second;
}

TextRange Shifts::map(std::string_view path, TextRange range) const { return map_in(shift_of(path), range); }

std::string Shifts::name(std::string_view path, TextRange range, std::string_view fallback) const {
  return name_in(shift_of(path), range, fallback);
}

TextRange Shifts::map_in(const Shift* shift, TextRange range) {
  if (shift == nullptr) return range;
  constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::int64_t moved =
      std::clamp<std::int64_t>(range.start + shift->growth_before(range.start), 0, kMax);
  const auto start = static_cast<std::uint32_t>(moved);
  const std::optional<std::uint32_t> replaced = shift->exact(range);
  // With no growth before it, 10..14 replaced by six bytes becomes 10..16; an inverted range
  // counts as empty.
  const std::uint32_t length = replaced ? *replaced : range.end >= range.start ? range.end - range.start : 0;
  // An end past 32 bits would wrap around, so the range collapses to empty at its start.
  const std::uint32_t end = length > kMax - start ? start : start + length;
  return TextRange{start, end};
}

std::string Shifts::name_in(const Shift* shift, TextRange range, std::string_view fallback) const {
  if (shift != nullptr && shift->exact(range)) return new_name;
  return std::string(fallback);
}

}  // namespace vlog_refactor::check
