#include "vlog_refactor/scope/macro_index.h"

#include <algorithm>

#include "vlog_parser/lexer/identifier.h"

namespace vlog_refactor::scope {

namespace {

using vlog_parser::token::is_identifier_byte;

// Calls `each` once per distinct run of identifier characters of `text`.
template <typename Each>
void each_word(std::string_view text, Each&& each) {
  for (std::size_t at = 0; at < text.size();) {
    if (!is_identifier_byte(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_identifier_byte(text[end])) ++end;
    each(text.substr(at, end - at));
    at = end;
  }
}

}  // namespace

MacroIndex::MacroIndex(const vlog_semantic::workspace::WorkspaceIndex& index) {
  for (const auto& table : index.defines) {
    for (const Define& d : table) {
      all_.push_back(&d);
      named_[d.name].push_back(&d);
      bool invokes = d.body.find('`') != std::string::npos;
      // A word spelled twice by one definition lists it once.
      const auto add = [&](std::string_view word) {
        auto& spelled = spelling_[word];
        if (spelled.empty() || spelled.back() != &d) spelled.push_back(&d);
      };
      each_word(d.body, add);
      if (d.params) {
        for (const std::string& p : *d.params) {
          each_word(p, add);
          invokes = invokes || p.find('`') != std::string::npos;
        }
      }
      if (invokes) invoking_.push_back(&d);
    }
  }
}

std::span<const MacroIndex::Define* const> MacroIndex::find(const Table& table, std::string_view key) {
  const auto it = table.find(key);
  if (it == table.end()) return {};
  return it->second;
}

std::span<const MacroIndex::Define* const> MacroIndex::named(std::string_view name) const {
  return find(named_, name);
}

std::span<const MacroIndex::Define* const> MacroIndex::spelling(std::string_view word) const {
  return find(spelling_, word);
}

bool MacroIndex::spells_as_word(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), is_identifier_byte);
}

}  // namespace vlog_refactor::scope
