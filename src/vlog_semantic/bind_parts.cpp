// Binding a large file's top-level items in parts on a pool. Items bind
// independently of each other but for the root scope, where each declares
// its name: a part's ids are its own, counted from its own root, and joining
// shifts them past the parts before it.

#include <cstdint>
#include <utility>

#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

namespace {

// Below this much text per part, the handing out costs more than it saves.
constexpr std::size_t kMinPartBytes = 32u << 10;
// Parts per thread, so that a thread with a slow part does not hold the rest up.
constexpr std::size_t kPartsPerThread = 4;

std::size_t bytes_of(const ast::Item& item) {
  return item.range.end > item.range.start ? item.range.end - item.range.start : 0;
}

// The first item of each part, then the item count: parts of about equal text.
std::vector<std::uint32_t> part_bounds(ast::List<ast::Item> items, std::size_t threads) {
  std::size_t total = 0;
  for (const ast::Item& item : items) total += bytes_of(item);
  const std::size_t wanted =
      std::max<std::size_t>(1, std::min(threads * kPartsPerThread, total / kMinPartBytes));
  const std::size_t per_part = total / wanted + 1;
  std::vector<std::uint32_t> bounds{0};
  std::size_t filled = 0;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    if (filled >= per_part) {
      bounds.push_back(i);
      filled = 0;
    }
    filled += bytes_of(items[i]);
  }
  bounds.push_back(items.size());
  return bounds;
}

// Where a part's ids go in the joined model. A part's scope 0 is the shared
// root; its other scopes follow the scopes of the parts before it.
struct Shift {
  std::uint32_t scopes = 0;   // joined id of the part's scope 1, less one
  std::uint32_t symbols = 0;  // joined id of the part's symbol 0

  ScopeId operator()(ScopeId id) const {
    return model::index(id) == 0 ? id : ScopeId{model::index(id) + scopes};
  }
  std::optional<ScopeId> operator()(std::optional<ScopeId> id) const {
    return id ? std::optional((*this)(*id)) : std::nullopt;
  }
  SymbolId operator()(SymbolId id) const { return SymbolId{model::index(id) + symbols}; }
  std::optional<SymbolId> operator()(std::optional<SymbolId> id) const {
    return id ? std::optional((*this)(*id)) : std::nullopt;
  }
};

void shift_scope(model::Scope& scope, const Shift& shift) {
  scope.parent = shift(scope.parent);
  for (SymbolId& id : scope.symbols) id = shift(id);
  for (ScopeId& id : scope.children) id = shift(id);
  scope.names.shift_ids(shift.symbols);
  scope.owner = shift(scope.owner);
  // Imports name their package's scope only once the whole file is bound.
}

// Adds the root declarations of `part` to the joined root; false when the
// root already has one of their names.
bool join_root(model::Scope& root, Binder& part, const Shift& shift) {
  model::Scope& part_root = part.scopes.front();
  for (const SymbolId local : part_root.symbols) {
    const SymbolId id = shift(local);
    if (!root.names.insert(part.symbols[model::index(local)].name, id)) return false;
    root.symbols.push_back(id);
  }
  for (const ScopeId child : part_root.children) root.children.push_back(shift(child));
  for (model::Import& import : part_root.imports) root.imports.push_back(std::move(import));
  return true;
}

// Where a part's records start in the joined lists.
struct Offsets {
  Shift shift;
  std::size_t pending = 0;
  std::size_t deferred = 0;
  std::size_t binds = 0;
  std::size_t typed = 0;
};

// Moves the records of `part` but its root into their places in `joined`,
// whose lists already have room for every part.
void join_records(Binder& joined, Binder&& part, const Offsets& at) {
  const Shift& shift = at.shift;
  for (std::size_t i = 1; i < part.scopes.size(); ++i) {
    shift_scope(part.scopes[i], shift);
    joined.scopes[i + shift.scopes] = std::move(part.scopes[i]);
  }
  for (std::size_t i = 0; i < part.symbols.size(); ++i) {
    model::Symbol& symbol = part.symbols[i];
    symbol.scope = shift(symbol.scope);
    symbol.body = shift(symbol.body);
    joined.symbols[i + shift.symbols] = std::move(symbol);
  }
  for (std::size_t i = 0; i < part.pending.size(); ++i) {
    Pending& use = part.pending[i];
    use.scope = shift(use.scope);
    if (auto* label = std::get_if<target::EndLabel>(&use.target)) label->symbol = shift(label->symbol);
    if (auto* member = std::get_if<target::Member>(&use.target))
      member->prefix += static_cast<std::uint32_t>(at.pending);
    joined.pending[i + at.pending] = use;
  }
  for (std::size_t i = 0; i < part.deferred.size(); ++i) {
    Deferred& entry = part.deferred[i];
    entry.scope = shift(entry.scope);
    joined.deferred[i + at.deferred] = entry;
  }
  for (std::size_t i = 0; i < part.binds.size(); ++i) {
    DeferredBind& entry = part.binds[i];
    entry.scope = shift(entry.scope);
    joined.binds[i + at.binds] = entry;
  }
  for (std::size_t i = 0; i < part.typed.size(); ++i) {
    const Typed& t = part.typed[i];
    joined.typed[i + at.typed] = Typed{shift(t.symbol), t.use + static_cast<std::uint32_t>(at.pending)};
  }
}

}  // namespace

std::optional<Binder> bind_in_parts(const model::Scope& root, ast::List<ast::Item> items,
                                    std::string_view text, support::WorkerPool& pool) {
  const std::vector<std::uint32_t> bounds = part_bounds(items, pool.workers() + 1);
  const std::size_t parts = bounds.size() - 1;
  if (parts < 2) return std::nullopt;
  std::vector<Binder> bound;
  bound.reserve(parts);
  for (std::size_t p = 0; p < parts; ++p) bound.emplace_back(std::vector<model::Scope>{root}, text);
  pool.for_each(parts, [&](std::size_t p) {
    bound[p].bind_items(ast::List<ast::Item>(&items[bounds[p]], bounds[p + 1] - bounds[p]),
                        model::kRootScope);
  });

  // The root first, on this thread: it settles whether the parts can be joined.
  Binder joined(std::vector<model::Scope>{root}, text);
  std::vector<Offsets> offsets(parts);
  Offsets next{Shift{0, 0}, 0, 0, 0, 0};
  for (std::size_t p = 0; p < parts; ++p) {
    offsets[p] = next;
    if (!join_root(joined.scopes.front(), bound[p], next.shift)) return std::nullopt;
    next.shift.scopes += static_cast<std::uint32_t>(bound[p].scopes.size() - 1);
    next.shift.symbols += static_cast<std::uint32_t>(bound[p].symbols.size());
    next.pending += bound[p].pending.size();
    next.deferred += bound[p].deferred.size();
    next.binds += bound[p].binds.size();
    next.typed += bound[p].typed.size();
  }
  // Then every part's other records, each into its own places.
  joined.scopes.resize(next.shift.scopes + 1);
  joined.symbols.resize(next.shift.symbols);
  joined.pending.resize(next.pending);
  joined.deferred.resize(next.deferred);
  joined.binds.resize(next.binds);
  joined.typed.resize(next.typed);
  pool.for_each(parts, [&](std::size_t p) { join_records(joined, std::move(bound[p]), offsets[p]); });
  return joined;
}

}  // namespace vlog_semantic::bind
