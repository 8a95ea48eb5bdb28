#include "tarvek_server/engines/macro_writes.h"

#include "vlog_refactor/scope/word_index.h"

namespace tarvek_server::macro_writes {

namespace {

using vlog_semantic::workspace::Define;

// Calls `visit` with each word of a definition's code and parameters: what
// it may write where it is invoked. A comment in its body writes nothing.
template <typename Visit>
void each_word(const Define& d, const Visit& visit) {
  for (const std::string_view word : vlog_refactor::scope::words_of(d.code())) visit(word);
  if (!d.params) return;
  for (const std::string& p : *d.params) {
    for (const std::string_view word : vlog_refactor::scope::words_of(p)) visit(word);
  }
}

}  // namespace

// Generated headers chain macros thousands deep (`define W1 `W0, ...): the
// definitions are walked with a list of their own, never the call stack, and
// only the asked macro's words are kept, so that one question reads each
// definition it reaches once.
const std::unordered_set<std::string>& MacroWrites::words(std::string_view macro) {
  if (!read_) {
    read_ = true;
    for (const auto& table : index_.defines) {
      for (const Define& d : table) {
        if (!d.undef) named_[d.name].push_back(&d);
      }
    }
  }
  const std::string key(macro);
  if (const auto it = words_.find(key); it != words_.end()) return it->second;
  std::unordered_set<std::string> out;
  std::unordered_set<std::string_view> reached{macro};
  std::vector<std::string_view> pending{macro};
  while (!pending.empty()) {
    const std::string_view m = pending.back();
    pending.pop_back();
    const auto found = named_.find(m);
    if (found == named_.end()) continue;
    for (const Define* d : found->second) {
      each_word(*d, [&](std::string_view word) {
        out.emplace(word);
        if (named_.contains(word) && reached.insert(word).second) pending.push_back(word);
      });
    }
  }
  return words_.emplace(key, std::move(out)).first->second;
}

}  // namespace tarvek_server::macro_writes
