// Binding a large body (the file's top-level items, or the items of one
// large design unit) in parts on a pool. Items bind independently of each
// other but for the scope they share, where each declares its names: a part
// starts from a copy of that scope and makes scopes and symbols of its own,
// and joining moves its ids past those of the parts before it.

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
// scope; its other scopes follow the scopes of the parts before it. Its
// symbols are numbered from `base`, the count before the body; ids below
// that are symbols declared before the body, which keep their ids.
struct Shift {
  ScopeId shared{};
  std::uint32_t scopes = 0;  // joined id of the part's scope 1, less one
  std::uint32_t base = 0;
  std::uint32_t symbols = 0;  // the symbols of the parts before

  ScopeId operator()(ScopeId id) const {
    return model::index(id) == 0 ? shared : ScopeId{model::index(id) + scopes};
  }
  std::optional<ScopeId> operator()(std::optional<ScopeId> id) const {
    return id ? std::optional((*this)(*id)) : std::nullopt;
  }
  SymbolId operator()(SymbolId id) const {
    return model::index(id) < base ? id : SymbolId{model::index(id) + symbols};
  }
  std::optional<SymbolId> operator()(std::optional<SymbolId> id) const {
    return id ? std::optional((*this)(*id)) : std::nullopt;
  }
};

void shift_scope(model::Scope& scope, const Shift& shift) {
  scope.parent = shift(scope.parent);
  for (SymbolId& id : scope.symbols) id = shift(id);
  for (ScopeId& id : scope.children) id = shift(id);
  // A scope the part opened names only the part's own symbols.
  scope.names.shift_ids(shift.symbols);
  scope.owner = shift(scope.owner);
  // Imports name their package's scope only once the whole file is bound.
}

// Where a part's records start in the joined lists.
struct Offsets {
  Shift shift;
  std::size_t pending = 0;
  std::size_t deferred = 0;
  std::size_t binds = 0;
  std::size_t typed = 0;
  std::size_t keyed = 0;
};

// Moves the records of `part` but its scope 0 into their places in
// `joined`, whose lists already have room for every part.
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
    joined.symbols[shift.base + shift.symbols + i] = std::move(symbol);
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
  for (std::size_t i = 0; i < part.keyed.size(); ++i) {
    const Keyed& k = part.keyed[i];
    joined.keyed[i + at.keyed] =
        Keyed{shift(k.symbol), k.use + static_cast<std::uint32_t>(at.pending), k.position, k.loop};
  }
}

}  // namespace

namespace {

// A design unit whose own body is bound in parts: bound by itself, rather
// than in a part whose records would then be moved twice.
bool splits_itself(const ast::Item& item) {
  const bool unit = std::holds_alternative<ast::Box<ast::item::Module>>(item.kind) ||
                    std::holds_alternative<ast::Box<ast::item::Package>>(item.kind);
  return unit && bytes_of(item) >= 2 * kMinPartBytes;
}

}  // namespace

// The runs of items between the design units that split themselves are
// bound in parts, the units one by one, in order.
void Binder::bind_body(ast::List<ast::Item> items, ScopeId scope) {
  if (pool == nullptr) {
    bind_items(items, scope);
    return;
  }
  std::uint32_t i = 0;
  while (i < items.size()) {
    if (splits_itself(items[i])) {
      bind_item(items[i++], scope);
      continue;
    }
    const std::uint32_t from = i;
    while (i < items.size() && !splits_itself(items[i])) ++i;
    const ast::List<ast::Item> run(&items[from], i - from);
    if (!bind_in_parts(run, scope)) bind_items(run, scope);
  }
}

bool Binder::bind_in_parts(ast::List<ast::Item> items, ScopeId scope) {
  const std::vector<std::uint32_t> bounds = part_bounds(items, pool->workers() + 1);
  const std::size_t parts = bounds.size() - 1;
  if (parts < 2) return false;
  const auto base = static_cast<std::uint32_t>(symbols.size());
  model::Scope start = scopes[model::index(scope)];
  start.symbols.clear();
  start.children.clear();
  start.imports.clear();
  start.exports.clear();
  std::vector<Binder> bound;
  bound.reserve(parts);
  for (std::size_t p = 0; p < parts; ++p) {
    bound.emplace_back(std::vector<model::Scope>{start}, text_);
    bound.back().pool = pool;
    bound.back().symbol_base_ = base;
  }
  pool->for_each(parts, [&](std::size_t p) {
    bound[p].bind_items(ast::List<ast::Item>(&items[bounds[p]], bounds[p + 1] - bounds[p]),
                        model::kRootScope);
  });

  // The shared scope's names first, on this thread: they settle whether the
  // parts can be joined.
  model::NameTable names = scopes[model::index(scope)].names;
  std::vector<Offsets> offsets(parts);
  Offsets next{Shift{scope, static_cast<std::uint32_t>(scopes.size() - 1), base, 0},
               pending.size(),
               deferred.size(),
               binds.size(),
               typed.size(),
               keyed.size()};
  for (std::size_t p = 0; p < parts; ++p) {
    offsets[p] = next;
    for (const SymbolId local : bound[p].scopes.front().symbols) {
      if (!names.insert(bound[p].symbol_at(local).name, next.shift(local))) return false;
    }
    next.shift.scopes += static_cast<std::uint32_t>(bound[p].scopes.size() - 1);
    next.shift.symbols += static_cast<std::uint32_t>(bound[p].symbols.size());
    next.pending += bound[p].pending.size();
    next.deferred += bound[p].deferred.size();
    next.binds += bound[p].binds.size();
    next.typed += bound[p].typed.size();
    next.keyed += bound[p].keyed.size();
  }
  model::Scope& shared = scopes[model::index(scope)];
  shared.names = std::move(names);
  for (std::size_t p = 0; p < parts; ++p) {
    model::Scope& part = bound[p].scopes.front();
    for (const SymbolId local : part.symbols) shared.symbols.push_back(offsets[p].shift(local));
    for (const ScopeId child : part.children) shared.children.push_back(offsets[p].shift(child));
    for (model::Import& import : part.imports) shared.imports.push_back(std::move(import));
    for (model::Import& e : part.exports) shared.exports.push_back(std::move(e));
  }
  // Then every part's other records, each into its own places.
  scopes.resize(next.shift.scopes + 1);
  symbols.resize(base + next.shift.symbols);
  pending.resize(next.pending);
  deferred.resize(next.deferred);
  binds.resize(next.binds);
  typed.resize(next.typed);
  keyed.resize(next.keyed);
  pool->for_each(parts, [&](std::size_t p) { join_records(*this, std::move(bound[p]), offsets[p]); });
  return true;
}

}  // namespace vlog_semantic::bind
