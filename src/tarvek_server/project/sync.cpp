#include "tarvek_server/project/sync.h"

#include <fmt/format.h>

#include <algorithm>

#include "tarvek_server/protocol/convert.h"
#include "vlog_parser/lexer/line_index.h"

namespace tarvek_server::sync {

namespace {

bool on_boundary(const std::string& text, std::uint32_t offset) {
  return offset == 0 || offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

bool apply_change(std::string& text, const params::ContentChange& change) {
  if (!change.range) {
    text = change.text;
    return true;
  }
  const vlog_parser::line_index::LineIndex index(text);
  const convert::LineTable table(text);
  const convert::Positions positions(text, index, table);
  const std::uint32_t start = positions.offset(change.range->start);
  const std::uint32_t end = std::max(start, positions.offset(change.range->end));
  if (!on_boundary(text, start) || !on_boundary(text, end)) return false;
  text.replace(start, end - start, change.text);
  return true;
}

std::string apply_changes(std::string text, const std::vector<params::ContentChange>& changes) {
  for (const params::ContentChange& change : changes) apply_change(text, change);
  return text;
}

}  // namespace tarvek_server::sync
