/*
 * Turns change events into a new text: a range becomes a pair of byte offsets, both are checked
 * against UTF-8 character boundaries, and the bytes between them are swapped for the event's text.
 * Events run in order because each one's positions refer to the text the previous one left. A
 * skipped event changes nothing, and the later ones still run.
 */
#include "tarvek_server/project/sync.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "vlog_parser/lexer/line_index.h"

namespace tarvek_server::sync {

namespace {

bool on_boundary(std::string_view text, std::uint32_t offset) {
  // Continuation bytes have the form 10xxxxxx: in "é" (C3 A9), offset 1 gives A9 & C0 = 80, so it
  // is refused. The size test comes first to keep the index in range.
  return offset == 0 || offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The bytes of `text` a ranged event replaces, [first, second); none when
// either end falls inside a UTF-8 character.
std::optional<std::pair<std::uint32_t, std::uint32_t>> replaced_bytes(std::string_view text,
                                                                      const convert::Positions& positions,
                                                                      const convert::Range& range) {
  const std::uint32_t start = positions.offset(range.start);
  // Keeps end - start from wrapping around, both being unsigned.
  const std::uint32_t end = std::max(start, positions.offset(range.end));
  if (!on_boundary(text, start) || !on_boundary(text, end)) return std::nullopt;
  return std::make_pair(start, end);
}

}  // namespace

bool apply_change(std::string& text, const params::ContentChange& change) {
  if (!change.range) {
    text = change.text;
    return true;
  }
  const vlog_parser::line_index::LineIndex index(text);
  const convert::LineTable table(text);
  const auto bytes = replaced_bytes(text, convert::Positions(text, index, table), *change.range);
  if (!bytes) return false;
  text.replace(bytes->first, bytes->second - bytes->first, change.text);
  return true;
}

std::string apply_changes(std::string text, const std::vector<params::ContentChange>& changes) {
  for (const params::ContentChange& change : changes) apply_change(text, change);
  return text;
}

std::string apply_changes(std::string_view text, const convert::Positions& positions,
                          const std::vector<params::ContentChange>& changes) {
  if (changes.empty()) return std::string(text);
  const params::ContentChange& first = changes.front();
  std::string out;
  if (!first.range) {
    out = first.text;
  } else if (const auto bytes = replaced_bytes(text, positions, *first.range)) {
    // Made in one pass over the text: a copy and then a replace moved the
    // bytes after the edit twice.
    out.reserve(text.size() - (bytes->second - bytes->first) + first.text.size());
    // With "abcdef", bytes [2, 4) and "X", this joins "ab", "X" and "ef", the 5 bytes reserved.
    out.append(text.substr(0, bytes->first)).append(first.text).append(text.substr(bytes->second));
  } else {
    out = text;
  }
  // `positions` describes only the original text, so later events go through apply_change, which
  // builds new tables.
  for (std::size_t i = 1; i < changes.size(); ++i) apply_change(out, changes[i]);
  return out;
}

}  // namespace tarvek_server::sync
