#pragma once

// One analysed file: its scopes, symbols and resolved uses. Built once by
// `analyze`, never changed afterwards, and independent of the syntax tree and
// the text it was built from.
// Never changed after `analyze`, it may be read by any number of threads.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "vlog_semantic/model.h"

namespace vlog_semantic {

struct SymbolIdHash {
  std::size_t operator()(model::SymbolId id) const { return std::hash<std::uint32_t>{}(model::index(id)); }
};

struct Semantics {
  std::vector<model::Scope> scopes;          // index = ScopeId; scope 0 is the root
  std::vector<model::Symbol> symbols;        // index = SymbolId, in declaration order
  std::vector<model::Reference> references;  // index = ReferenceId, in recording order
  // For each symbol that a Local reference resolves to: those references'
  // indices, ascending. Only looked up by key.
  std::unordered_map<model::SymbolId, std::vector<std::uint32_t>, SymbolIdHash> references_by_symbol;

  const model::Scope& scope(model::ScopeId id) const { return scopes[model::index(id)]; }
  const model::Symbol& symbol(model::SymbolId id) const { return symbols[model::index(id)]; }

  // The outline under `scope`: its symbols, each with the outline of its body,
  // and the content of its anonymous child scopes at the same level, sorted
  // by name position. Empty for an id outside `scopes`.
  std::vector<model::DocumentSymbol> outline_of(model::ScopeId scope) const;

  // The Local uses of `symbol`, in recording order; the declaration itself is
  // not one. Pointers stay valid as long as this Semantics.
  std::vector<const model::Reference*> references_of(model::SymbolId symbol) const;
};

}  // namespace vlog_semantic
