#include "vlog_refactor/scope/macro_writers.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/macro_invokers.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {

namespace {

using vlog_parser::defines::Define;

bool define_spells(const Define& d, std::string_view word) {
  if (contains_word(d.code(), word)) return true;
  return d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [&](const std::string& p) { return contains_word(p, word); });
}

bool holds_backtick(const Define& d) {
  if (d.code().find('`') != std::string_view::npos) return true;
  return d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [](const std::string& p) { return p.find('`') != std::string::npos; });
}

}  // namespace

// Chains of generated macros run thousands deep (`define W1 `W0, ...): each
// writer found asks the index for the definitions that spell it, so the
// search reads each definition of the chain once rather than every invoking
// definition once per writer. A port removal beside a chain of 16,000
// macros: 35 ms cold, 9 ms warm, where it took 6.7 s (bench_macro_chain).
std::vector<std::string> macros_writing(Scope& scope, std::span<const std::string> names) {
  const MacroIndex& macros = scope.macros();
  // Views of the definitions' names, which outlive the search.
  std::unordered_set<std::string_view> found;
  std::vector<std::string_view> queue;
  // Past the names asked for, only a definition that invokes a writer (it
  // holds a backtick) writes what that one does.
  bool invoking = false;
  const auto add = [&](const Define& d) {
    if (invoking && !holds_backtick(d)) return;
    if (!d.undef && found.insert(d.name).second) queue.push_back(d.name);
  };
  const auto spelled_by_all = [&](std::string_view word) {
    if (is_word(word)) {
      for (const Define* d : macros.spelling(word)) add(*d);
    } else {
      for (const Define* d : macros.all()) {
        if (define_spells(*d, word)) add(*d);
      }
    }
    for (const Define& d : scope.predefined()) {
      if (define_spells(d, word)) add(d);
    }
  };
  // A definition that pastes a macro's name (`dv_``SEV_), or invokes a
  // parameter as the whole name (`K), spells none of the names it may
  // invoke: it invokes each defined one it may join into.
  JoinedMacros reading(scope);
  MacroInvokers joining(reading);
  for (const Define* d : macros.building()) joining.add(*d);
  for (const Define& d : scope.predefined()) {
    if (holds_backtick(d)) joining.add(d);
  }
  for (const std::string& name : names) spelled_by_all(plain_name(name));
  invoking = true;
  MacroInvokers::Walk walk;
  for (std::size_t k = 0; k < queue.size(); ++k) {
    spelled_by_all(queue[k]);
    joining.each_invoker(queue[k], walk, add);
  }
  std::sort(queue.begin(), queue.end());
  return std::vector<std::string>(queue.begin(), queue.end());
}

}  // namespace vlog_refactor::scope
