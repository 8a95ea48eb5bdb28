/*
 * Reads each define table once, in the constructor, and files pointers to its directives under
 * their names, under the words they spell and in lists by their use of backticks. The look-ups
 * then only hand out spans over those lists, so nothing is copied and the index must stay in
 * place.
 */
#include "vlog_refactor/scope/macro_index.h"

#include <algorithm>

#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::Invoked;

namespace {

// Parses the body first, then each parameter's text, stopping at the first invocation whose whole
// name is a parameter.
bool invokes_parameter(const vlog_parser::defines::Define& d) {
  if (!d.params) return false;
  const auto whole = [](const Invoked& i) { return i.parameter; };
  if (each_invoked(d.code(), whole, &d)) return true;
  return std::any_of(d.params->begin(), d.params->end(),
                     [&](const std::string& p) { return each_invoked(p, whole, &d); });
}

}  // namespace

MacroIndex::MacroIndex(const vlog_semantic::workspace::WorkspaceIndex& index) {
  for (const auto& table : index.defines) {
    for (const Define& d : table) {
      all_.push_back(&d);
      named_[d.name].push_back(&d);
      bool invokes = d.code().find('`') != std::string_view::npos;
      bool pastes = d.code().find("``") != std::string_view::npos;
      // A word spelled twice by one definition lists it once.
      const auto add = [&](std::string_view word) {
        auto& spelled = spelling_[word];
        // Comparing with the last entry is enough, as a directive adds all its words before the
        // next one starts.
        if (spelled.empty() || spelled.back() != &d) spelled.push_back(&d);
      };
      for (const std::string_view word : words_of(d.code())) add(word);
      if (d.params) {
        for (const std::string& p : *d.params) {
          for (const std::string_view word : words_of(p)) add(word);
          invokes = invokes || p.find('`') != std::string::npos;
          pastes = pastes || p.find("``") != std::string::npos;
        }
      }
      if (invokes) invoking_.push_back(&d);
      if (pastes && !d.undef) pasting_.push_back(&d);
      // A paste is itself two backticks, so `define J(a) a``_x lands here though it invokes
      // nothing; only definitions without a paste are parsed for an invoked parameter.
      if (invokes && !d.undef && (pastes || invokes_parameter(d))) building_.push_back(&d);
    }
  }
}

// An unknown key gives an empty span and adds no entry.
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

}  // namespace vlog_refactor::scope
