#include "vlog_refactor/scope/token_pasting.h"

#include <algorithm>

#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {

namespace {

using vlog_parser::defines::Define;

// Calls `visit` with the name of each macro that `text` invokes: the word
// after each backtick that neither pastes (` `` `) nor quotes (`" and `\`").
template <typename Visit>
void each_invoked_macro(std::string_view text, const Visit& visit) {
  for (std::size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at + 1)) {
    if (text.substr(at, 2) == "``") {
      ++at;
      continue;
    }
    const std::string_view word = vlog_parser::defines::directive_word(text.substr(at));
    if (word.empty()) continue;
    visit(word);
    at += word.size();
  }
}

template <typename Visit>
void each_invoked_macro(const Define& d, const Visit& visit) {
  each_invoked_macro(d.code(), visit);
  if (!d.params) return;
  for (const std::string& p : *d.params) each_invoked_macro(p, visit);
}

bool pastes(const Define& d) {
  if (d.code().find("``") != std::string_view::npos) return true;
  return d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [](const std::string& p) { return p.find("``") != std::string::npos; });
}

bool may_invoke(const Define& d) {
  if (d.code().find('`') != std::string_view::npos) return true;
  return d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [](const std::string& p) { return p.find('`') != std::string::npos; });
}

// Whether `name` joins from two pieces or more that `has` knows.
template <typename Has>
bool joins(std::string_view name, const Has& has) {
  std::vector<char> reached(name.size() + 1, 0);
  reached[0] = 1;
  for (std::size_t from = 0; from < name.size(); ++from) {
    if (!reached[from]) continue;
    for (std::size_t to = from + 1; to <= name.size(); ++to) {
      if (from == 0 && to == name.size()) continue;  // the whole name is a spelling, not a join
      if (!reached[to] && has(name.substr(from, to - from))) reached[to] = 1;
    }
  }
  return reached[name.size()] != 0;
}

bool may_stand_after_selection(std::string_view text) {
  return text.find('.') != std::string_view::npos || text.find("::") != std::string_view::npos;
}

}  // namespace

std::vector<const Define*> TokenPasting::definitions(std::string_view macro) const {
  std::vector<const Define*> out;
  for (const Define* d : scope_.macros().named(macro)) {
    if (!d->undef) out.push_back(d);
  }
  if (const auto it = around_.find(macro); it != around_.end())
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

// The macros that paste are found first, then those that invoke them, over
// a table of who invokes whom: each definition is read once, however long
// the chains of invocations are.
void TokenPasting::read() {
  if (read_) return;
  read_ = true;
  const MacroIndex& index = scope_.macros();
  std::vector<const Define*> around;
  for (const Define& d : scope_.predefined()) around.push_back(&d);
  for (const Define& d : scope_.outside_defines()) around.push_back(&d);
  for (const Define* d : around) {
    if (!d->undef) around_[d->name].push_back(d);
  }
  std::unordered_set<std::string> found;
  std::vector<std::string_view> pending;
  const auto add = [&](std::string_view name) {
    if (found.emplace(name).second) pending.push_back(name);
  };
  for (const Define* d : index.pasting()) add(d->name);
  for (const Define* d : around) {
    if (!d->undef && pastes(*d)) add(d->name);
  }
  if (found.empty()) return;
  std::unordered_map<std::string_view, std::vector<std::string_view>> invokers;
  const auto index_invoker = [&](const Define& d) {
    if (d.undef) return;
    each_invoked_macro(d, [&](std::string_view m) {
      std::vector<std::string_view>& list = invokers[m];
      if (list.empty() || list.back() != d.name) list.push_back(d.name);
    });
  };
  for (const Define* d : index.invoking()) index_invoker(*d);
  for (const Define* d : around) {
    if (may_invoke(*d)) index_invoker(*d);
  }
  while (!pending.empty()) {
    const std::string_view m = pending.back();
    pending.pop_back();
    const auto it = invokers.find(m);
    if (it == invokers.end()) continue;
    for (const std::string_view by : it->second) add(by);
  }
  macros_.assign(found.begin(), found.end());
  std::sort(macros_.begin(), macros_.end());
  pasting_ = std::move(found);
}

const std::vector<std::string>& TokenPasting::macros() {
  read();
  return macros_;
}

// Definitions reached through invocations, however deep, are read with a
// list of their own, never the call stack.
const TokenPasting::Pieces& TokenPasting::pieces(std::string_view macro) {
  const std::string key(macro);
  if (const auto it = pieces_.find(key); it != pieces_.end()) return it->second;
  Pieces out;
  std::unordered_set<std::string> reached{key};
  std::vector<std::string> pending{key};
  while (!pending.empty()) {
    const std::string m = std::move(pending.back());
    pending.pop_back();
    for (const Define* d : definitions(m)) {
      std::unordered_set<std::string_view> params;
      if (d->params) {
        for (const std::string& p : *d->params) {
          const std::string_view own = vlog_parser::defines::directive_word(p);
          params.insert(own);
          for (const std::string_view w : words_of(p)) {
            if (w != own) out.words.insert(w);  // a default's words
          }
          out.selects = out.selects || may_stand_after_selection(p);
        }
      }
      for (const std::string_view w : words_of(d->code())) {
        if (!params.contains(w)) out.words.insert(w);
      }
      out.selects = out.selects || may_stand_after_selection(d->code());
      each_invoked_macro(*d, [&](std::string_view inner) {
        if (reached.emplace(inner).second) pending.emplace_back(inner);
      });
    }
  }
  return pieces_.emplace(key, std::move(out)).first->second;
}

std::vector<const TokenPasting::Pieces*> TokenPasting::pasted_by(std::string_view invocation,
                                                                 std::string_view& args) {
  read();
  std::vector<const Pieces*> out;
  const std::string_view macro = vlog_parser::defines::directive_word(invocation);
  args = invocation.substr(std::min(invocation.size(), 1 + macro.size()));
  if (pasting_.empty()) return out;
  if (pasting_.contains(std::string(macro))) out.push_back(&pieces(macro));
  each_invoked_macro(args, [&](std::string_view inner) {
    if (pasting_.contains(std::string(inner))) out.push_back(&pieces(inner));
  });
  return out;
}

bool TokenPasting::may_write(std::string_view invocation, std::string_view name) {
  if (!is_word(name)) return false;
  std::string_view args;
  const std::vector<const Pieces*> sets = pasted_by(invocation, args);
  if (sets.empty()) return false;
  const std::vector<std::string_view> handed = words_of(args);
  return joins(name, [&](std::string_view piece) {
    return std::binary_search(handed.begin(), handed.end(), piece) ||
           std::any_of(sets.begin(), sets.end(), [&](const Pieces* s) { return s->words.contains(piece); });
  });
}

bool TokenPasting::may_select(std::string_view invocation) {
  std::string_view args;
  const std::vector<const Pieces*> sets = pasted_by(invocation, args);
  if (sets.empty()) return false;
  return may_stand_after_selection(args) ||
         std::any_of(sets.begin(), sets.end(), [](const Pieces* s) { return s->selects; });
}

}  // namespace vlog_refactor::scope
