#include "vlog_refactor/check/shifts.h"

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
  const auto it = files.find(path);
  return it == files.end() ? nullptr : &it->second;
}

TextRange Shifts::map(std::string_view path, TextRange range) const { return map_in(shift_of(path), range); }

std::string Shifts::name(std::string_view path, TextRange range, std::string_view fallback) const {
  return name_in(shift_of(path), range, fallback);
}

TextRange Shifts::map_in(const Shift* shift, TextRange range) {
  if (shift == nullptr) return range;
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t start = range.start;
  for (const auto& [old, length] : shift->edits) {
    if (old.end > range.start) continue;
    start = length > kMax - start ? kMax : start + length;
    const std::uint32_t removed = old.end - old.start;
    start = removed > start ? 0 : start - removed;
  }
  std::uint32_t length = range.end >= range.start ? range.end - range.start : 0;
  for (const auto& [old, new_length] : shift->edits) {
    if (old == range) {
      length = new_length;
      break;
    }
  }
  const std::uint32_t end = length > kMax - start ? start : start + length;
  return TextRange{start, end};
}

std::string Shifts::name_in(const Shift* shift, TextRange range, std::string_view fallback) const {
  if (shift != nullptr) {
    for (const auto& [old, length] : shift->edits) {
      if (old == range) return new_name;
    }
  }
  return std::string(fallback);
}

}  // namespace vlog_refactor::check
