/*
 * Looks a plan up by path and module name, and reuses it only while the text's hash and size both
 * match; otherwise it builds the plan and overwrites the entry.
 */
#include "tarvek_server/project/plan_cache.h"

#include <utility>

namespace tarvek_server::plan_cache {

const Plan& PlanCache::plan(std::string_view path, std::string_view text, std::uint64_t text_hash,
                            std::string_view name) {
  std::string key;
  key.reserve(path.size() + name.size() + 1);
  // The NUL keeps "ab" with "c" apart from "a" with "bc".
  key.append(path).push_back('\0');
  key.append(name);
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.text_hash == text_hash && it->second.text_size == text.size()) {
    return it->second.plan;
  }
  // Only a new key can grow the map, so replacing a stale plan never empties it.
  if (it == entries_.end() && entries_.size() >= kMaxPlans) entries_.clear();
  Entry entry{text_hash, text.size(), vlog_refactor::instantiate::instantiation_plan(name, text, nullptr, 0)};
  return entries_.insert_or_assign(std::move(key), std::move(entry)).first->second.plan;
}

}  // namespace tarvek_server::plan_cache
