/*
 * Answers lookups over a finished analysis without changing it: the nested outline of a scope, the
 * uses of a symbol, a symbol's type reference and a member's prefix. Uses come from an index built
 * once by counting and then read as slices of one flat list. The type and prefix lookups are
 * binary searches, so `typed` and `prefixes` must already be ascending. Ids are positions in the
 * vectors, so reordering a vector would break the lookups that use its ids.
 */
#include "vlog_semantic/semantics.h"

#include <algorithm>
#include <optional>
#include <variant>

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

ReferencesBySymbol::ReferencesBySymbol(const std::vector<model::Reference>& references, std::size_t symbols) {
  // A counting sort by symbol keeps each symbol's references ascending.
  starts_.assign(symbols + 1, 0);
  // Both passes below use this one test, so the slots counted are exactly the slots filled.
  const auto local_symbol = [&](const model::Reference& r) -> std::optional<std::size_t> {
    const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
    if (local == nullptr || model::index(local->symbol) >= symbols) return std::nullopt;
    return model::index(local->symbol);
  };
  for (const model::Reference& r : references) {
    // Counts go one slot late, so that the running sum turns them into starts. With 3 symbols and
    // uses of 0, 2, 0 the slots go from [0, 2, 0, 1] to [0, 2, 2, 3]: symbol 1 has an empty slice.
    if (const auto s = local_symbol(r)) ++starts_[*s + 1];
  }
  for (std::size_t s = 1; s < starts_.size(); ++s) starts_[s] += starts_[s - 1];
  indices_.resize(starts_.back());
  // A write position per symbol, copied so that `starts_` stays intact; the final total belongs to
  // no symbol.
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::uint32_t i = 0; i < references.size(); ++i) {
    if (const auto s = local_symbol(references[i])) indices_[next[*s]++] = i;
  }
}

std::vector<const model::Reference*> Semantics::references_of(model::SymbolId sym) const {
  std::vector<const model::Reference*> out;
  const std::span<const std::uint32_t> indices = references_by_symbol.of(sym);
  out.reserve(indices.size());
  for (std::uint32_t i : indices) out.push_back(&references[i]);
  return out;
}

namespace {

// The value `key` maps to in `pairs`, ascending by key.
template <typename Key, typename Value>
std::optional<Value> mapped(const std::vector<std::pair<Key, Value>>& pairs, Key key) {
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const std::pair<Key, Value>& p, Key k) { return p.first < k; });
  // For an absent key the search stops at the next greater one, hence the second test.
  if (it == pairs.end() || it->first != key) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<model::ReferenceId> Semantics::type_of(model::SymbolId symbol) const {
  return mapped(typed, symbol);
}

std::optional<model::ReferenceId> Semantics::prefix_of(model::ReferenceId member) const {
  return mapped(prefixes, member);
}

}  // namespace vlog_semantic
