#include "tarvek_server/engines/macro_writes.h"

#include "vlog_refactor/scope/word_index.h"

namespace tarvek_server::macro_writes {

const std::unordered_set<std::string>& MacroWrites::words(std::string_view macro) {
  if (!read_) {
    read_ = true;
    for (const auto& table : index_.defines) {
      for (const vlog_semantic::workspace::Define& d : table) {
        if (!d.undef) named_[d.name].push_back(&d);
      }
    }
  }
  const std::string key(macro);
  if (const auto it = words_.find(key); it != words_.end()) return it->second;
  // Entered empty first, so that a macro that spells itself ends the walk.
  words_.try_emplace(key);
  std::unordered_set<std::string> out;
  const auto found = named_.find(macro);
  if (found != named_.end()) {
    for (const vlog_semantic::workspace::Define* d : found->second) {
      for (const std::string_view word : vlog_refactor::scope::words_of(d->body)) {
        out.emplace(word);
        if (word == macro || !named_.contains(word)) continue;
        const std::unordered_set<std::string>& inner = words(word);
        out.insert(inner.begin(), inner.end());
      }
    }
  }
  std::unordered_set<std::string>& kept = words_.at(key);
  kept = std::move(out);
  return kept;
}

}  // namespace tarvek_server::macro_writes
