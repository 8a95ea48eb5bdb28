/*
 * Packs the names back to back, without separators, into one buffer sized by a first pass, and
 * records a view of each.
 */
#include "tarvek_server/project/name_block.h"

#include <cstring>

namespace tarvek_server::candidates {

NameBlock::NameBlock(std::span<const std::string_view> names) {
  std::size_t bytes = 0;
  for (const std::string_view name : names) bytes += name.size();
  bytes_ = std::make_unique_for_overwrite<char[]>(bytes);
  views_.reserve(names.size());
  char* at = bytes_.get();
  for (const std::string_view name : names) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!name.empty()) std::memcpy(at, name.data(), name.size());
    views_.emplace_back(at, name.size());
    at += name.size();
  }
}

}  // namespace tarvek_server::candidates
