#include "vlog_refactor/scope/macro_writers.h"

#include <algorithm>
#include <unordered_set>

#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {

namespace {

using vlog_parser::defines::Define;

bool define_spells(const Define& d, std::string_view word) {
  if (contains_word(d.body, word)) return true;
  return d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [&](const std::string& p) { return contains_word(p, word); });
}

}  // namespace

std::vector<std::string> macros_writing(Scope& scope, std::span<const std::string> names) {
  const MacroIndex& macros = scope.macros();
  std::unordered_set<std::string> found;
  std::vector<std::string> queue;
  const auto add = [&](const Define& d) {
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
  for (const std::string& name : names) spelled_by_all(plain_name(name));
  // A macro that invokes a writer writes what it does.
  for (std::size_t k = 0; k < queue.size(); ++k) {
    const std::string writer = queue[k];
    for (const Define* d : macros.invoking()) {
      if (define_spells(*d, writer)) add(*d);
    }
    for (const Define& d : scope.predefined()) {
      if (define_spells(d, writer)) add(d);
    }
  }
  std::sort(queue.begin(), queue.end());
  return queue;
}

}  // namespace vlog_refactor::scope
