#include "vlog_refactor/edit.h"

namespace vlog_refactor {

bool is_char_boundary(std::string_view text, std::uint32_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

std::optional<std::string> apply(std::string_view text, std::span<const TextEdit> edits) {
  std::string out;
  out.reserve(text.size());
  std::uint32_t cursor = 0;
  for (const TextEdit& e : edits) {
    const TextRange r = e.range;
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
  return s;
}

}  // namespace vlog_refactor
