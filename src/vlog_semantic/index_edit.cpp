#include "vlog_semantic/index_edit.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "vlog_semantic/analyze.h"
#include "vlog_semantic/path_order.h"

namespace vlog_semantic::workspace::edit {

namespace {

using model::SymbolKind;

bool is_top_level_kind(SymbolKind k) {
  return k == SymbolKind::Module || k == SymbolKind::Package || k == SymbolKind::Type ||
         k == SymbolKind::Class;
}

// Which member kinds a container of kind `container` lists.
bool admits(SymbolKind container, SymbolKind member) {
  switch (container) {
    case SymbolKind::Module:
      return member == SymbolKind::Port || member == SymbolKind::Parameter;
    case SymbolKind::Package:
    case SymbolKind::Class:
      return member == SymbolKind::Net || member == SymbolKind::Variable || member == SymbolKind::Parameter ||
             member == SymbolKind::Type || member == SymbolKind::EnumVariant ||
             member == SymbolKind::Function || member == SymbolKind::Task || member == SymbolKind::Class;
    default:
      return false;
  }
}

bool empty(TextRange r) { return r.end <= r.start; }

// The list kept under `name`, created when missing.
std::vector<Def>& slot(DefMap& map, std::string_view name) {
  auto it = map.lower_bound(name);
  if (it == map.end() || it->first != name) it = map.emplace_hint(it, std::string(name), std::vector<Def>{});
  return it->second;
}

DefMap& slot(std::map<std::string, DefMap, std::less<>>& map, std::string_view name) {
  auto it = map.lower_bound(name);
  if (it == map.end() || it->first != name) it = map.emplace_hint(it, std::string(name), DefMap{});
  return it->second;
}

// Inserts after every definition of a file up to `def.file`; true when the
// list held nothing of that file before.
bool insert(std::vector<Def>& list, const Def& def) {
  auto by_file = [](FileId f, const Def& d) { return index(f) < index(d.file); };
  auto at = list.empty() || index(list.back().file) <= index(def.file)
                ? list.end()
                : std::upper_bound(list.begin(), list.end(), def.file, by_file);
  const bool first = at == list.begin() || std::prev(at)->file != def.file;
  list.insert(at, def);
  return first;
}

bool drop(std::vector<Def>& list, FileId file) {
  std::erase_if(list, [file](const Def& d) { return d.file == file; });
  return list.empty();
}

// Calls visit(container, member) for each member `container` lists, nested
// classes' members after the class, in the order of the scope.
template <typename Visit>
void each_member(const Semantics& semantics, const model::Symbol& container, Visit&& visit) {
  if (!container.body || model::index(*container.body) >= semantics.scopes.size()) return;
  for (model::SymbolId id : semantics.scope(*container.body).symbols) {
    const model::Symbol& sym = semantics.symbol(id);
    if (empty(sym.name_range) || !admits(container.kind, sym.kind)) continue;
    visit(&container, sym);
    if (sym.kind == SymbolKind::Class) each_member(semantics, sym, visit);
  }
}

// Calls visit(null, definition) for each top-level definition, then
// visit(container, member) for its members: the order of indexing.
template <typename Visit>
void each_def(const Semantics& semantics, Visit&& visit) {
  if (semantics.scopes.empty()) return;
  for (model::SymbolId id : semantics.scope(model::kRootScope).symbols) {
    const model::Symbol& sym = semantics.symbol(id);
    if (!is_top_level_kind(sym.kind) || empty(sym.name_range)) continue;
    visit(nullptr, sym);
    each_member(semantics, sym, visit);
  }
}

// Calls visit(package, export) for each package export of the file's
// packages, in source order: `export *::*` (or `*::x`) as the package's
// imports (of `x`).
template <typename Visit>
void each_export(const Semantics& semantics, FileId file, Visit&& visit) {
  if (semantics.scopes.empty()) return;
  for (model::SymbolId id : semantics.scope(model::kRootScope).symbols) {
    const model::Symbol& sym = semantics.symbol(id);
    if (sym.kind != SymbolKind::Package || !sym.body || model::index(*sym.body) >= semantics.scopes.size())
      continue;
    const model::Scope& body = semantics.scope(*sym.body);
    for (const model::Import& e : body.exports) {
      if (e.package != "*") {
        visit(sym.name, Export{file, e.package, e.item});
        continue;
      }
      for (const model::Import& im : body.imports) {
        if (e.item && im.item && *im.item != *e.item) continue;
        visit(sym.name, Export{file, im.package, e.item ? e.item : im.item});
      }
    }
  }
}

// Inserts after every export of a file up to `e.file`; true when the list
// held nothing of that file before.
bool insert(std::vector<Export>& list, Export e) {
  const auto at = std::upper_bound(list.begin(), list.end(), e.file,
                                   [](FileId f, const Export& x) { return index(f) < index(x.file); });
  const bool first = at == list.begin() || std::prev(at)->file != e.file;
  list.insert(at, std::move(e));
  return first;
}

void add_export(WorkspaceIndex& index, std::string_view package, Export e, FileKeys* keys) {
  auto it = index.exports.lower_bound(package);
  if (it == index.exports.end() || it->first != package)
    it = index.exports.emplace_hint(it, std::string(package), std::vector<Export>{});
  if (insert(it->second, std::move(e)) && keys) keys->exports.push(package);
}

// A definition's place in the file, without its file.
struct Where {
  TextRange range;
  SymbolKind kind;
};

// Inserts one definition, top-level when `container` is absent.
// Adds a member of `container` to its map `members` in the index.
void add_member(DefMap& members, std::string_view container, std::string_view name, const Def& def,
                FileKeys* keys) {
  if (insert(slot(members, name), def) && keys) {
    keys->members.push(container);
    keys->members.push(name);
  }
}

void add_def(WorkspaceIndex& index, FileId file, std::optional<std::string_view> container,
             std::string_view name, Where where, FileKeys* keys) {
  const Def def{file, where.range, where.kind};
  if (!container) {
    if (insert(slot(index.defs, name), def) && keys) keys->defs.push(name);
    return;
  }
  add_member(slot(index.members, *container), *container, name, def, keys);
}

}  // namespace

void NameList::push(std::string_view name) {
  const auto n = static_cast<std::uint32_t>(name.size());
  packed_.append(reinterpret_cast<const char*>(&n), sizeof n);
  packed_.append(name);
}

std::vector<FileText> ordered_files(std::span<const FileText> files) {
  std::vector<FileText> out(files.begin(), files.end());
  // Callers mostly give the files in order already (the walk of the roots).
  const auto less = [](const FileText& a, const FileText& b) { return compare_paths(a.path, b.path) < 0; };
  if (!std::is_sorted(out.begin(), out.end(), less)) std::stable_sort(out.begin(), out.end(), less);
  auto same = [](const FileText& a, const FileText& b) { return compare_paths(a.path, b.path) == 0; };
  out.erase(std::unique(out.begin(), out.end(), same), out.end());
  return out;
}

std::pair<Semantics, DefineTable> analyse_text(std::string_view text) {
  auto [tree, table] = parse_and_collect(text);
  return {analyze(tree, *tree.text), std::move(table)};
}

void index_file(WorkspaceIndex& index, FileId file, const Semantics& semantics, FileKeys* keys) {
  each_def(semantics, [&](const model::Symbol* container, const model::Symbol& sym) {
    add_def(index, file, container ? std::optional<std::string_view>(container->name) : std::nullopt,
            sym.name, {sym.name_range, sym.kind}, keys);
  });
  each_export(semantics, file,
              [&](std::string_view package, Export e) { add_export(index, package, std::move(e), keys); });
}

void index_members(WorkspaceIndex& index, FileId file, const Semantics& semantics,
                   const model::Symbol& container, FileKeys* keys) {
  each_member(semantics, container, [&](const model::Symbol* owner, const model::Symbol& sym) {
    add_def(index, file, owner->name, sym.name, {sym.name_range, sym.kind}, keys);
  });
}

FileDefs::FileDefs(const Semantics& semantics, FileId file) : file_(file) {
  const auto keep = [this](std::string_view name) {
    const auto at = static_cast<std::uint32_t>(names_.size());
    names_.append(name);
    return std::pair(at, static_cast<std::uint32_t>(name.size()));
  };
  each_def(semantics, [&](const model::Symbol* container, const model::Symbol& sym) {
    Entry e;
    if (container != nullptr) {
      e.member = true;
      std::tie(e.container_at, e.container_size) = keep(container->name);
    }
    std::tie(e.name_at, e.name_size) = keep(sym.name);
    e.range = sym.name_range;
    e.kind = sym.kind;
    entries_.push_back(e);
  });
  each_export(semantics, file,
              [&](std::string_view package, Export e) { exports_.emplace_back(package, std::move(e)); });
  // Every run of members of one container, and how many runs each container has.
  std::unordered_map<std::string_view, std::uint32_t> runs_of;
  for (std::uint32_t i = 0; i < entries_.size();) {
    if (!entries_[i].member) {
      ++i;
      continue;
    }
    std::uint32_t end = i + 1;
    while (end < entries_.size() && entries_[end].member &&
           container_of(entries_[end]) == container_of(entries_[i])) {
      ++end;
    }
    runs_.push_back(Run{i, end, false, {}});
    ++runs_of[container_of(entries_[i])];
    i = end;
  }
  for (Run& run : runs_) {
    run.whole = runs_of[container_of(entries_[run.begin])] == 1;
    if (!run.whole) continue;
    for (std::uint32_t k = run.begin; k < run.end; ++k) {
      Entry& e = entries_[k];
      e.first = insert(slot(run.members, name_of(e)), Def{file_, e.range, e.kind});
    }
  }
}

std::string_view FileDefs::name_of(const Entry& e) const {
  return std::string_view(names_).substr(e.name_at, e.name_size);
}

std::string_view FileDefs::container_of(const Entry& e) const {
  return std::string_view(names_).substr(e.container_at, e.container_size);
}

// Members come container by container: a container's map is looked up once
// a run rather than once a member, and one the index does not have yet is
// moved in as made. The adding runs on one thread while the files are
// analysed on the others: it is what a cold build of 5,000 files cannot
// share out (BM_ColdUpdateSynthetic5000).
void FileDefs::insert_into(WorkspaceIndex& index, FileKeys* keys) {
  std::size_t next_run = 0;
  for (std::uint32_t i = 0; i < entries_.size();) {
    const Entry& e = entries_[i];
    if (!e.member) {
      add_def(index, file_, std::nullopt, name_of(e), {e.range, e.kind}, keys);
      ++i;
      continue;
    }
    Run& run = runs_[next_run++];  // every member is in the run that starts here
    insert_run(index, run, keys);
    i = run.end;
  }
  for (auto& [package, e] : exports_) add_export(index, package, std::move(e), keys);
}

void FileDefs::insert_run(WorkspaceIndex& index, Run& run, FileKeys* keys) {
  const std::string_view container = container_of(entries_[run.begin]);
  auto at = index.members.lower_bound(container);
  const bool absent = at == index.members.end() || at->first != container;
  if (run.whole && absent) {
    index.members.emplace_hint(at, std::string(container), std::move(run.members));
    for (std::uint32_t k = run.begin; k < run.end && keys != nullptr; ++k) {
      if (!entries_[k].first) continue;
      keys->members.push(container);
      keys->members.push(name_of(entries_[k]));
    }
    return;
  }
  DefMap& members =
      absent ? index.members.emplace_hint(at, std::string(container), DefMap{})->second : at->second;
  for (std::uint32_t k = run.begin; k < run.end; ++k) {
    const Entry& m = entries_[k];
    add_member(members, container, name_of(m), Def{file_, m.range, m.kind}, keys);
  }
}

void remove_file(WorkspaceIndex& index, FileId file, const FileKeys& keys) {
  keys.defs.each([&](std::string_view name) {
    auto it = index.defs.find(name);
    if (it != index.defs.end() && drop(it->second, file)) index.defs.erase(it);
  });
  std::string_view container;
  bool is_container = true;
  keys.members.each([&](std::string_view name) {
    if (std::exchange(is_container, !is_container)) {
      container = name;
      return;
    }
    auto outer = index.members.find(container);
    if (outer == index.members.end()) return;
    auto inner = outer->second.find(name);
    if (inner != outer->second.end() && drop(inner->second, file)) outer->second.erase(inner);
    if (outer->second.empty()) index.members.erase(outer);
  });
  keys.exports.each([&](std::string_view package) {
    auto it = index.exports.find(package);
    if (it == index.exports.end()) return;
    std::erase_if(it->second, [file](const Export& e) { return e.file == file; });
    if (it->second.empty()) index.exports.erase(it);
  });
}

void renumber(WorkspaceIndex& index, std::span<const FileId> renumbered) {
  auto apply = [renumbered](std::vector<Def>& list) {
    for (Def& d : list) d.file = renumbered[workspace::index(d.file)];
  };
  for (auto& [name, list] : index.defs) apply(list);
  for (auto& [container, names] : index.members) {
    for (auto& [name, list] : names) apply(list);
  }
  for (auto& [package, list] : index.exports) {
    for (Export& e : list) e.file = renumbered[workspace::index(e.file)];
  }
}

}  // namespace vlog_semantic::workspace::edit
