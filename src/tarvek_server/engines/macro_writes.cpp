#include "tarvek_server/engines/macro_writes.h"

#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/word_index.h"

namespace tarvek_server::macro_writes {

using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::Invoked;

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

MacroWrites::MacroWrites(const vlog_semantic::workspace::WorkspaceIndex& index) : index_(index) {}
MacroWrites::~MacroWrites() = default;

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
    std::vector<std::string_view> names;
    names.reserve(named_.size());
    for (const auto& [name, _] : named_) names.push_back(name);
    defined_ = std::make_unique<vlog_refactor::scope::DefinedNames>(std::move(names));
  }
  const std::string key(macro);
  if (const auto it = words_.find(key); it != words_.end()) return it->second;
  std::unordered_set<std::string> out;
  std::unordered_set<std::string_view> reached{macro};
  std::unordered_set<const std::vector<std::string_view>*> patterns;
  bool reached_all = false;
  std::vector<std::string_view> pending{macro};
  while (!pending.empty()) {
    const std::string_view m = pending.back();
    pending.pop_back();
    const auto found = named_.find(m);
    if (found == named_.end()) continue;
    const auto reach = [&](std::string_view name) {
      if (named_.contains(name) && reached.insert(name).second) pending.push_back(name);
    };
    for (const Define* d : found->second) {
      each_word(*d, [&](std::string_view word) {
        out.emplace(word);
        reach(word);
      });
      // A pasted name's pieces are words of the code, but the macro it
      // invokes is none of them, nor is a parameter invoked as the whole
      // name; past the bound of the names it may join into, it may invoke any.
      each_invoked(
          d->code(),
          [&](const Invoked& i) {
            if (!i.built()) return false;
            if (const std::vector<std::string_view>* joined = defined_->bounded(d, i)) {
              // Thousands of macros may paste one pattern: its names are reached once.
              if (patterns.insert(joined).second) {
                for (const std::string_view name : *joined) reach(name);
              }
            } else if (!reached_all) {
              reached_all = true;
              for (const auto& [name, _] : named_) reach(name);
            }
            return false;
          },
          d);
    }
  }
  return words_.emplace(key, std::move(out)).first->second;
}

}  // namespace tarvek_server::macro_writes
