#pragma once

// One analysed file: its scopes, symbols and resolved uses. Built once by
// `analyze`, never changed afterwards, and independent of the syntax tree and
// the text it was built from.
// Never changed after `analyze`, it may be read by any number of threads.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vlog_semantic/model.h"

namespace vlog_semantic {

struct SymbolIdHash {
  std::size_t operator()(model::SymbolId id) const { return std::hash<std::uint32_t>{}(model::index(id)); }
};

// For each symbol, the indices of the Local references that resolve to it,
// ascending: one flat list grouped by symbol, as a map of lists would cost an
// allocation or two per symbol each time a file is analysed.
class ReferencesBySymbol {
 public:
  ReferencesBySymbol() = default;
  // Groups the Local references among `references` by their symbol, one of
  // `symbols` symbols.
  ReferencesBySymbol(const std::vector<model::Reference>& references, std::size_t symbols);

  // The Local references of `symbol`, ascending; empty for a symbol with none
  // or out of range.
  std::span<const std::uint32_t> of(model::SymbolId symbol) const {
    const std::size_t s = model::index(symbol);
    if (s + 1 >= starts_.size()) return {};
    return std::span<const std::uint32_t>(indices_).subspan(starts_[s], starts_[s + 1] - starts_[s]);
  }
  bool contains(model::SymbolId symbol) const { return !of(symbol).empty(); }
  // No symbol has a Local reference.
  bool empty() const { return indices_.empty(); }
  // The symbols counted, each of which of() answers for.
  std::size_t symbols() const { return starts_.empty() ? 0 : starts_.size() - 1; }

 private:
  std::vector<std::uint32_t> starts_;  // symbol s has indices_[starts_[s], starts_[s + 1])
  std::vector<std::uint32_t> indices_;
};

struct Semantics {
  std::vector<model::Scope> scopes;          // index = ScopeId; scope 0 is the root
  std::vector<model::Symbol> symbols;        // index = SymbolId, in declaration order
  std::vector<model::Reference> references;  // index = ReferenceId, in recording order
  ReferencesBySymbol references_by_symbol;
  // The symbols declared with a written type (a variable, port, argument,
  // instance or alias), each with the reference naming that type (the last
  // name of `p::t`): ascending by symbol, one each; a type whose name was
  // not kept as a reference is left out.
  std::vector<std::pair<model::SymbolId, model::ReferenceId>> typed;
  // The references read as a member of what another names (`h.m`, `h.m()`),
  // each with that prefix (`h`): ascending by member, one each.
  std::vector<std::pair<model::ReferenceId, model::ReferenceId>> prefixes;

  const model::Scope& scope(model::ScopeId id) const { return scopes[model::index(id)]; }
  const model::Symbol& symbol(model::SymbolId id) const { return symbols[model::index(id)]; }

  // The outline under `scope`: its symbols, each with the outline of its body,
  // and the content of its anonymous child scopes at the same level, sorted
  // by name position. Empty for an id outside `scopes`.
  std::vector<model::DocumentSymbol> outline_of(model::ScopeId scope) const;

  // The Local uses of `symbol`, in recording order; the declaration itself is
  // not one. Pointers stay valid as long as this Semantics.
  std::vector<const model::Reference*> references_of(model::SymbolId symbol) const;

  // The reference naming the written type of `symbol` (typed), if any.
  std::optional<model::ReferenceId> type_of(model::SymbolId symbol) const;
  // The reference `member` is read through (prefixes), if any.
  std::optional<model::ReferenceId> prefix_of(model::ReferenceId member) const;
};

}  // namespace vlog_semantic
