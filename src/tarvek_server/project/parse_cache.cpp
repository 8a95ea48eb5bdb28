/*
 * Keeps one parse per path and evicts by total text size, using a call counter as the clock. A
 * call either refreshes the kept entry or drops it, parses anew and makes room before storing.
 */
#include "tarvek_server/project/parse_cache.h"

#include <algorithm>
#include <utility>

#include "vlog_parser/parser/parse.h"

namespace tarvek_server::parse_cache {

ParsedText::ParsedText(std::shared_ptr<const std::string> text)
    : file(vlog_parser::parse_source_tolerant(std::move(text)).file), lines(*file.text), table(*file.text) {}

std::shared_ptr<const ParsedText> ParseCache::parse(const std::string& path,
                                                    std::shared_ptr<const std::string> text) {
  ++clock_;
  auto it = entries_.find(path);
  if (it != entries_.end()) {
    // Compares pointers, not contents: equal text in another object is parsed again.
    if (it->second.parsed->file.text == text) {
      it->second.used = clock_;
      return it->second.parsed;
    }
    bytes_ -= it->second.parsed->file.text->size();
    entries_.erase(it);
  }
  const std::size_t size = text->size();
  auto parsed = std::make_shared<const ParsedText>(std::move(text));
  // Returning before make_room keeps an oversized text from evicting others; the path's former
  // entry is already gone.
  if (size > kMaxBytes) return parsed;
  make_room(size);
  entries_.emplace(path, Entry{parsed, clock_});
  bytes_ += size;
  return parsed;
}

void ParseCache::make_room(std::size_t bytes) {
  // Each eviction scans all entries for the smallest clock value.
  while (!entries_.empty() && bytes_ + bytes > kMaxBytes) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.used < b.second.used;
    });
    bytes_ -= oldest->second.parsed->file.text->size();
    entries_.erase(oldest);
  }
}

}  // namespace tarvek_server::parse_cache
