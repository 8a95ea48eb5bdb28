#include "vlog_semantic/semantics.h"

#include <algorithm>

namespace vlog_semantic {

using model::DocumentSymbol;
using model::ScopeId;

std::vector<DocumentSymbol> Semantics::outline_of(ScopeId id) const {
  std::vector<DocumentSymbol> nodes;
  if (model::index(id) >= scopes.size()) return nodes;
  const model::Scope& s = scope(id);
  nodes.reserve(s.symbols.size());
  for (model::SymbolId sym : s.symbols) {
    const auto& body = symbol(sym).body;
    nodes.push_back({sym, body ? outline_of(*body) : std::vector<DocumentSymbol>{}});
  }
  for (ScopeId child : s.children) {
    if (scope(child).owner) continue;  // shown under its owner's node
    for (DocumentSymbol& node : outline_of(child)) nodes.push_back(std::move(node));
  }
  const auto by_name = [this](const DocumentSymbol& a, const DocumentSymbol& b) {
    return symbol(a.symbol).name_range.start < symbol(b.symbol).name_range.start;
  };
  // Declarations come in text order nearly always; a sorted level is left
  // as it is, where sorting would allocate its buffer anyway.
  if (!std::is_sorted(nodes.begin(), nodes.end(), by_name))
    std::stable_sort(nodes.begin(), nodes.end(), by_name);
  return nodes;
}

std::vector<const model::Reference*> Semantics::references_of(model::SymbolId sym) const {
  std::vector<const model::Reference*> out;
  auto it = references_by_symbol.find(sym);
  if (it == references_by_symbol.end()) return out;
  out.reserve(it->second.size());
  for (std::uint32_t i : it->second) out.push_back(&references[i]);
  return out;
}

}  // namespace vlog_semantic
