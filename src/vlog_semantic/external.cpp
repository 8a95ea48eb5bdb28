#include "vlog_semantic/external.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "vlog_semantic/index_overlay.h"
#include "vlog_semantic/lookup.h"

namespace vlog_semantic::workspace {

// Moves the runs' entries into the table, each run into its own place.
struct TableFiller {
  static void fill(TargetTable& table, std::vector<std::vector<TargetTable::Entry>>& runs, std::size_t ids,
                   support::WorkerPool* pool) {
    std::vector<std::size_t> offsets(runs.size() + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) offsets[r + 1] = offsets[r] + runs[r].size();
    table.entries_.resize(offsets.back());
    table.slots_.assign(ids, 0);
    support::for_each(pool, runs.size(), [&](std::size_t r) {
      for (std::size_t k = 0; k < runs[r].size(); ++k) {
        const std::size_t at = offsets[r] + k;
        table.slots_[model::index(runs[r][k].first)] = static_cast<std::uint32_t>(at + 1);
        table.entries_[at] = std::move(runs[r][k]);
      }
    });
  }
};

namespace {

std::atomic<std::uint64_t> paths_looked{0};

namespace res = model::resolution;

// The name the index lists a member path's members under: its container,
// the text before its last "::" (`q::*`, `c::s`, `p::c::m`) or all of it,
// by the container's own last name, as the index keeps a package's class's
// members under the class's name alone.
std::string_view container_key(std::string_view text) {
  const std::size_t k = text.rfind("::");
  if (k == std::string_view::npos) return text;
  const std::string_view container = text.substr(0, k);
  const std::size_t j = container.rfind("::");
  return j == std::string_view::npos ? container : container.substr(j + 2);
}

// The definitions one path names, or null.
const std::vector<Def>* look_up(const WorkspaceIndex& index, std::string_view name, model::PathView path) {
  if (!path.member) {
    auto it = index.defs.find(path.text);
    return it == index.defs.end() ? nullptr : &it->second;
  }
  return index.member(container_key(path.text), name);
}

const std::vector<Def>* look_up(const IndexOverlay& index, std::string_view name, model::PathView path) {
  if (!path.member) return index.defs(path.text);
  return index.member(container_key(path.text), name);
}

// Each name the index lists as a member of `container`, with definitions
// (an overlay may list some more than once, or with none).
template <typename Each>
void each_member(const WorkspaceIndex& index, std::string_view container, const Each& each) {
  const auto it = index.members.find(container);
  if (it == index.members.end()) return;
  for (const auto& [name, defs] : it->second) {
    if (!defs.empty()) each(std::string_view(name));
  }
}

template <typename Each>
void each_member(const IndexOverlay& index, std::string_view container, const Each& each) {
  index.each_member_name(container, each);
}

std::size_t members_listed(const WorkspaceIndex& index, std::string_view container) {
  const auto it = index.members.find(container);
  return it == index.members.end() ? 0 : it->second.size();
}

std::size_t members_listed(const IndexOverlay& index, std::string_view container) {
  return members_listed(index.base(), container);
}

// The definitions of `name` that the package `package` does not declare
// but exports: what each package it exports from declares under the name,
// or exports in turn, through chains of any length; a cycle ends, as each
// package is read once. Each definition once, in the order found.
template <typename Index>
std::vector<Def> exported(const Index& index, std::string_view package, std::string_view name) {
  std::vector<Def> out;
  if (index.exports_of(package) == nullptr) return out;  // the usual case, which allocates nothing
  std::vector<std::string_view> order{package};
  std::unordered_set<std::string_view> seen{package};
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::vector<Export>* exports = index.exports_of(order[k]);
    if (exports == nullptr) continue;
    for (const Export& e : *exports) {
      if ((e.item && *e.item != name) || seen.contains(e.package)) continue;
      const std::vector<Def>* found = index.member(e.package, name);
      if (found == nullptr || found->empty()) {
        seen.insert(e.package);
        order.push_back(e.package);
        continue;
      }
      for (const Def& d : *found) {
        if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
      }
    }
  }
  return out;
}

ExternalTarget target_of(const std::vector<Def>& defs) {
  if (defs.size() == 1) return target::Single{defs.front()};
  return target::Multiple{defs};
}

// What one path gives `name`: its definitions, or what its container
// exports under the name; none when neither.
template <typename Index>
std::optional<ExternalTarget> step(const Index& index, std::string_view name, model::PathView path,
                                   std::uint64_t& looked) {
  ++looked;
  const std::vector<Def>* found = look_up(index, name, path);
  if (found != nullptr && !found->empty()) return target_of(*found);
  if (!path.member) return std::nullopt;
  if (std::vector<Def> more = exported(index, container_key(path.text), name); !more.empty())
    return target_of(more);
  return std::nullopt;
}

template <typename Index>
ExternalTarget follow(const Index& index, std::string_view name, std::span<const model::Path> paths,
                      std::uint64_t& looked) {
  for (const model::Path& path : paths) {
    if (auto t = step(index, name, {path.text, path.member}, looked)) return std::move(*t);
  }
  return target::Missing{};
}

// A long list of paths that many names share, read once for all of them:
// where each name a listed container has members under is first found, and
// the paths that must still be looked at one by one (a top-level name, a
// container that exports), so that each name costs a lookup or two, not
// one per path.
struct Wide {
  std::unordered_map<std::string_view, std::uint32_t> first;  // by member name: the first path listing it
  std::vector<std::uint32_t> each;                            // ascending
};

// Shared lists shorter than this are followed path by path.
constexpr std::size_t kWide = 16;

template <typename Index>
Wide wide(const Index& index, const std::vector<model::Path>& paths) {
  Wide out;
  for (std::uint32_t k = 0; k < paths.size(); ++k) {
    const model::Path& path = paths[k];
    if (!path.member) {
      out.each.push_back(k);
      continue;
    }
    const std::string_view container = container_key(path.text);
    if (index.exports_of(container) != nullptr) out.each.push_back(k);
    each_member(index, container, [&](std::string_view name) {
      const std::vector<Def>* found = index.member(container, name);
      if (found != nullptr && !found->empty()) out.first.try_emplace(name, k);
    });
  }
  return out;
}

// The wide forms of the shared lists of `references` that are worth one:
// those whose paths, looked up one by one for each name that shares them,
// would cost more lookups than the members their containers list.
template <typename Index>
std::unordered_map<const std::vector<model::Path>*, Wide> wide_lists(
    std::span<const model::Reference> references, const Index& index) {
  std::unordered_map<const std::vector<model::Path>*, std::size_t> names;
  for (const model::Reference& ref : references) {
    const res::Paths* paths = std::get_if<res::Paths>(&ref.resolution);
    if (const auto* from = std::get_if<res::Inherited>(&ref.resolution)) paths = &from->paths;
    if (paths != nullptr && paths->shared && paths->shared->size() >= kWide) ++names[paths->shared.get()];
  }
  std::unordered_map<const std::vector<model::Path>*, Wide> out;
  for (const auto& [list, count] : names) {
    std::size_t listed = 0;
    for (const model::Path& path : *list)
      listed += path.member ? members_listed(index, container_key(path.text)) : 0;
    if (listed < count * list->size()) out.emplace(list, wide(index, *list));
  }
  return out;
}

// `paths` in order: the name's own, the shared ones (through `wide` when
// given), then the name itself.
template <typename Index>
ExternalTarget follow(const Index& index, std::string_view name, const res::Paths& paths,
                      std::uint64_t& looked, const Wide* wide = nullptr) {
  if (ExternalTarget t = follow(index, name, paths.own, looked); !std::holds_alternative<target::Missing>(t))
    return t;
  if (paths.shared && wide == nullptr) {
    if (ExternalTarget t = follow(index, name, *paths.shared, looked);
        !std::holds_alternative<target::Missing>(t))
      return t;
  } else if (paths.shared) {
    const auto hit = wide->first.find(name);
    const std::uint32_t member = hit == wide->first.end() ? ~std::uint32_t{0} : hit->second;
    for (const std::uint32_t k : wide->each) {
      if (k >= member) break;
      const model::Path& path = (*paths.shared)[k];
      if (auto t = step(index, name, {path.text, path.member}, looked)) return std::move(*t);
    }
    if (hit != wide->first.end()) {
      const model::Path& path = (*paths.shared)[member];
      if (auto t = step(index, name, {path.text, path.member}, looked)) return std::move(*t);
    }
  }
  if (paths.then_name) {
    if (auto t = step(index, name, {name, false}, looked)) return std::move(*t);
  }
  return target::Missing{};
}

// A name left to a base the file does not declare: a member of that base,
// which the index lists under the base's last name, else what the name
// means outside the class (nothing here when that is a symbol of the file).
// Members of the base's own bases are not listed under it.
template <typename Index>
ExternalTarget inherited(const Index& index, std::string_view name, const res::Inherited& from,
                         std::uint64_t& looked, const Wide* wide = nullptr) {
  const std::string_view base = from.base;
  const std::size_t k = base.rfind("::");
  const std::vector<Def>* member =
      index.member(k == std::string_view::npos ? base : base.substr(k + 2), name);
  if (member != nullptr && !member->empty()) return target_of(*member);
  if (from.outer) return target::Missing{};
  return follow(index, name, from.paths, looked, wide);
}

// References looked up per pool task.
constexpr std::size_t kReferencesPerTask = 4096;

template <typename Index>
ExternalResolutions resolve(std::span<const model::Reference> references, const Index& index,
                            support::WorkerPool* pool) {
  // Each run's entries into a list of its own, joined in run order.
  const std::size_t runs = (references.size() + kReferencesPerTask - 1) / kReferencesPerTask;
  std::vector<std::vector<TargetTable::Entry>> found(runs);
  const auto wides = wide_lists(references, index);
  const auto wide_of = [&](const res::Paths& paths) -> const Wide* {
    if (wides.empty() || !paths.shared) return nullptr;
    const auto it = wides.find(paths.shared.get());
    return it == wides.end() ? nullptr : &it->second;
  };
  support::for_each(pool, runs, [&](std::size_t run) {
    const std::size_t end = std::min(references.size(), (run + 1) * kReferencesPerTask);
    std::uint64_t looked = 0;
    for (std::size_t i = run * kReferencesPerTask; i < end; ++i) {
      const model::Reference& ref = references[i];
      const model::ReferenceId id{static_cast<std::uint32_t>(i)};
      if (const auto* paths = std::get_if<res::Paths>(&ref.resolution)) {
        found[run].emplace_back(id, follow(index, ref.name, *paths, looked, wide_of(*paths)));
      } else if (const auto* from = std::get_if<res::Inherited>(&ref.resolution)) {
        ExternalTarget t = inherited(index, ref.name, *from, looked, wide_of(from->paths));
        if (!std::holds_alternative<target::Missing>(t)) found[run].emplace_back(id, std::move(t));
      }
    }
    paths_looked.fetch_add(looked, std::memory_order_relaxed);
  });
  ExternalResolutions out;
  TableFiller::fill(out.targets, found, references.size(), pool);
  return out;
}

bool contains(TextRange r, std::uint32_t offset) { return r.start <= offset && offset < r.end; }

// Whether the base a chain leaves through is a type parameter of the class
// that extends it (`class d #(type T = base) extends T`): what it declares is
// known only where the class is specialised, so the name outside the class
// is no answer for it.
bool leaves_through_type_parameter(const Semantics& semantics, const res::Inherited& inherited) {
  for (const model::Symbol& sym : semantics.symbols) {
    if (sym.kind != model::SymbolKind::Parameter || sym.name != inherited.base) continue;
    const model::Scope& in = semantics.scope(sym.scope);
    if (in.kind == model::ScopeKind::Class && in.base == inherited.base) return true;
  }
  return false;
}

// The symbol of the file that navigation reads an Inherited reference as:
// what its name means outside the class, when the index found no member of
// that name in the base and the base is not a type parameter.
std::optional<model::SymbolId> outer_of(const Semantics& semantics, const res::Inherited& inherited) {
  if (!inherited.outer || leaves_through_type_parameter(semantics, inherited)) return std::nullopt;
  return inherited.outer;
}

std::optional<DefinitionSite> declaration_at(const Semantics& semantics, std::uint32_t offset) {
  for (const model::Symbol& sym : semantics.symbols) {
    if (contains(sym.name_range, offset)) return site::Local{&sym};
  }
  return std::nullopt;
}

}  // namespace

void TargetTable::emplace(model::ReferenceId id, ExternalTarget target) {
  const std::size_t i = model::index(id);
  if (i >= slots_.size()) slots_.resize(i + 1, 0);
  if (slots_[i] != 0) return;
  entries_.emplace_back(id, std::move(target));
  slots_[i] = static_cast<std::uint32_t>(entries_.size());
}

const ExternalTarget* TargetTable::find(model::ReferenceId id) const {
  const std::size_t i = model::index(id);
  if (i >= slots_.size() || slots_[i] == 0) return nullptr;
  return &entries_[slots_[i] - 1].second;
}

ExternalTarget follow_paths(const WorkspaceIndex& index, std::string_view name,
                            std::span<const model::Path> paths) {
  std::uint64_t looked = 0;
  ExternalTarget out = follow(index, name, paths, looked);
  paths_looked.fetch_add(looked, std::memory_order_relaxed);
  return out;
}

ExternalTarget follow_paths(const WorkspaceIndex& index, std::string_view name,
                            const model::resolution::Paths& paths) {
  std::uint64_t looked = 0;
  ExternalTarget out = follow(index, name, paths, looked);
  paths_looked.fetch_add(looked, std::memory_order_relaxed);
  return out;
}

std::uint64_t paths_looked_up() { return paths_looked.load(std::memory_order_relaxed); }

ExternalResolutions resolve_external(std::span<const model::Reference> references,
                                     const WorkspaceIndex& index, support::WorkerPool* pool) {
  return resolve(references, index, pool);
}

ExternalResolutions resolve_external(std::span<const model::Reference> references, const IndexOverlay& index,
                                     support::WorkerPool* pool) {
  return resolve(references, index, pool);
}

const ExternalTarget* ExternalResolutions::get(model::ReferenceId id) const { return targets.find(id); }

std::optional<DefinitionSite> ExternalResolutions::definition_of(const Semantics& semantics,
                                                                 std::uint32_t offset) const {
  for (std::uint32_t i = 0; i < semantics.references.size(); ++i) {
    const model::Reference& ref = semantics.references[i];
    if (!contains(ref.range, offset)) continue;
    if (const auto local = local_of(semantics, model::ReferenceId{i})) {
      return site::Local{&semantics.symbol(*local)};
    } else if (const ExternalTarget* t = get(model::ReferenceId{i})) {
      if (const auto* one = std::get_if<target::Single>(t)) return site::External{{&one->def, 1}};
      if (const auto* many = std::get_if<target::Multiple>(t); many && !many->defs.empty()) {
        return site::External{many->defs};
      }
    }
    break;  // only the first reference at the offset counts
  }
  return declaration_at(semantics, offset);
}

std::optional<model::SymbolId> ExternalResolutions::local_of(const Semantics& semantics,
                                                             model::ReferenceId id) const {
  if (model::index(id) >= semantics.references.size()) return std::nullopt;
  const model::Resolution& r = semantics.references[model::index(id)].resolution;
  std::optional<model::SymbolId> symbol;
  if (const auto* local = std::get_if<res::Local>(&r)) {
    symbol = local->symbol;
  } else if (const auto* inherited = std::get_if<res::Inherited>(&r); inherited && get(id) == nullptr) {
    symbol = outer_of(semantics, *inherited);
  }
  if (symbol && model::index(*symbol) >= semantics.symbols.size()) return std::nullopt;
  return symbol;
}

std::optional<model::SymbolId> ExternalResolutions::local_target(const Semantics& semantics,
                                                                 std::uint32_t offset) const {
  if (const auto ref = reference_at(semantics, offset)) {
    if (const auto symbol = local_of(semantics, model::ReferenceId{*ref})) return symbol;
  }
  return vlog_semantic::local_target(semantics, offset);
}

std::vector<TextRange> ExternalResolutions::occurrences(const Semantics& semantics, model::SymbolId symbol,
                                                        bool include_declaration) const {
  std::vector<TextRange> out = vlog_semantic::occurrences(semantics, symbol, include_declaration);
  bool more = false;
  for (std::uint32_t i = 0; i < semantics.references.size(); ++i) {
    const model::Reference& ref = semantics.references[i];
    const auto* inherited = std::get_if<res::Inherited>(&ref.resolution);
    if (inherited == nullptr || inherited->outer != symbol || ref.range.start == ref.range.end ||
        get(model::ReferenceId{i}) != nullptr || !outer_of(semantics, *inherited))
      continue;
    out.push_back(ref.range);
    more = true;
  }
  if (more)
    std::stable_sort(out.begin(), out.end(), [](TextRange a, TextRange b) { return a.start < b.start; });
  return out;
}

}  // namespace vlog_semantic::workspace
