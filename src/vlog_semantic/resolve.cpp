#include "vlog_semantic/resolve.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

namespace vlog_semantic::resolve {

namespace {

using model::Path;
using model::SymbolId;
using model::SymbolKind;
namespace res = model::resolution;

const model::Scope& at(const Scopes& scopes, ScopeId id) { return scopes[model::index(id)]; }

// The import paths met are gathered as met and made unique once, when the
// lookup ends (keep_first): a name looked for through many imports costs
// their number, not its square.
void add_unique(std::vector<Path>& paths, Path path) { paths.push_back(std::move(path)); }

// Drops every path met before, keeping the first of each in order.
std::vector<Path> keep_first(std::vector<Path> paths) {
  if (paths.size() < 2) return paths;
  std::vector<bool> first(paths.size());
  {
    std::unordered_set<std::string_view> seen[2];
    for (std::size_t k = 0; k < paths.size(); ++k)
      first[k] = seen[paths[k].member].insert(paths[k].text).second;
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (!first[k]) continue;
    if (kept != k) paths[kept] = std::move(paths[k]);
    ++kept;
  }
  paths.resize(kept);
  return paths;
}

template <typename Accept>
std::optional<SymbolId> offered(const Scopes& scopes, ScopeId package, std::string_view name,
                                const Accept& accept, std::vector<Path>& candidates,
                                std::vector<ScopeId>& seen);

// What an import (or an export's package) brings of `name`: what its package
// offers when the file declares that package, else the import's path,
// gathered into `candidates` for the index. `seen` holds the packages
// followed so far.
template <typename Accept>
std::optional<SymbolId> through(const Scopes& scopes, const model::Import& import, std::string_view name,
                                const Accept& accept, std::vector<Path>& candidates,
                                std::vector<ScopeId>& seen) {
  if (import.item && *import.item != name) return std::nullopt;
  if (import.package_scope) return offered(scopes, *import.package_scope, name, accept, candidates, seen);
  add_unique(candidates, Path{import.item ? fmt::format("{}::{}", import.package, *import.item)
                                          : fmt::format("{}::*", import.package),
                              true});
  return std::nullopt;
}

// The accepted symbol that the package body `package` offers under `name`:
// declared there, or exported from a package it names, itself declaring it
// or exporting it in turn. Packages export one another in chains of any
// length and in cycles: the walk keeps its own stack and enters each
// package once, recorded in `seen`.
template <typename Accept>
std::optional<SymbolId> offered(const Scopes& scopes, ScopeId package, std::string_view name,
                                const Accept& accept, std::vector<Path>& candidates,
                                std::vector<ScopeId>& seen) {
  // A package being read: its export, and the import of that export, to follow next.
  struct Reading {
    ScopeId package;
    std::size_t exported = 0;
    std::size_t from = 0;
  };
  std::vector<Reading> stack;
  // The symbol when `p` declares the name; else `p` is read next, unless
  // it exports nothing or was read already.
  const auto enter = [&](ScopeId p) -> std::optional<std::optional<SymbolId>> {
    const model::Scope& body = at(scopes, p);
    if (auto found = body.find(name)) return accept(*found) ? found : std::nullopt;
    if (body.exports.empty() || std::find(seen.begin(), seen.end(), p) != seen.end()) return std::nullopt;
    seen.push_back(p);
    stack.push_back({p});
    return std::nullopt;
  };
  if (auto declared = enter(package)) return *declared;
  while (!stack.empty()) {
    Reading& r = stack.back();
    const model::Scope& body = at(scopes, r.package);
    if (r.exported == body.exports.size()) {
      stack.pop_back();
      continue;
    }
    const model::Import& exported = body.exports[r.exported];
    // `export *::x` exports what the package imports under the name.
    const std::span<const model::Import> from =
        exported.package == "*" ? std::span<const model::Import>(body.imports) : std::span(&exported, 1);
    if ((exported.item && *exported.item != name) || r.from == from.size()) {
      ++r.exported;
      r.from = 0;
      continue;
    }
    const model::Import& next = from[r.from++];
    if (next.item && *next.item != name) continue;
    if (!next.package_scope) {
      through(scopes, next, name, accept, candidates, seen);  // the path, for the index
      continue;
    }
    if (auto declared = enter(*next.package_scope); declared && *declared) return *declared;
  }
  return std::nullopt;
}

// The walk shared by lexical and path-head lookups: the first accepted symbol
// found in a scope's names or through its imports, from `start` outward;
// the import paths met on the way are gathered into `candidates`.
template <typename Accept>
std::optional<SymbolId> walk(const Scopes& scopes, ScopeId start, std::string_view name, const Accept& accept,
                             std::vector<Path>& candidates) {
  std::vector<ScopeId> seen;
  for (std::optional<ScopeId> s = start; s; s = at(scopes, *s).parent) {
    const model::Scope& scope = at(scopes, *s);
    if (auto found = scope.find(name); found && accept(*found)) return found;
    for (const model::Import& import : scope.imports) {
      seen.clear();
      if (auto found = through(scopes, import, name, accept, candidates, seen)) return found;
    }
  }
  candidates = keep_first(std::move(candidates));
  return std::nullopt;
}

// The innermost class scope around `start`, when `with_base` only one that names a base.
std::optional<ScopeId> enclosing_class(const Scopes& scopes, ScopeId start, bool with_base) {
  for (std::optional<ScopeId> s = start; s; s = at(scopes, *s).parent) {
    const model::Scope& scope = at(scopes, *s);
    if (scope.kind == model::ScopeKind::Class && (!with_base || scope.base)) return s;
  }
  return std::nullopt;
}

// `name` after `package::` when the package does not declare it: what it exports.
Resolution exported(const Scopes& scopes, ScopeId package, std::string_view name) {
  std::vector<Path> candidates;
  std::vector<ScopeId> seen;
  const auto any = [](SymbolId) { return true; };
  if (auto found = offered(scopes, package, name, any, candidates, seen)) return res::Local{*found};
  if (candidates.empty()) return res::Unresolved{};
  return res::Paths{keep_first(std::move(candidates))};
}

Resolution single_path(std::string text, bool member) { return res::Paths{{Path{std::move(text), member}}}; }

// The paths of the wildcard imports of packages the file does not declare,
// written directly in `scope`, appended to `out`.
void add_open_imports(const model::Scope& scope, std::vector<Path>& out) {
  for (const model::Import& import : scope.imports) {
    if (!import.item && !import.package_scope)
      out.push_back(Path{fmt::format("{}::*", import.package), true});
  }
}

bool has_open_imports(const model::Scope& scope) {
  return std::any_of(scope.imports.begin(), scope.imports.end(),
                     [](const model::Import& i) { return !i.item && !i.package_scope; });
}

model::SharedPaths shared(std::vector<Path> paths) {
  if (paths.empty()) return nullptr;
  return std::make_shared<const std::vector<Path>>(std::move(paths));
}

bool based(const model::Scope& scope) {
  return scope.kind == model::ScopeKind::Class && scope.base.has_value();
}

// A name that meets nothing but the open imports around `start`, as lexical answers it.
Resolution open_lexical(const Scopes& scopes, const OpenPaths& open, ScopeId start, bool bare) {
  for (std::optional<ScopeId> s = start; s; s = at(scopes, *s).parent) {
    const model::Scope& scope = at(scopes, *s);
    if (based(scope))
      return res::Inherited{*scope.base, res::Paths{{}, open.lexical(start), bare}, std::nullopt, *s};
  }
  if (!open.lexical(start) && !bare) return res::Unresolved{};
  return res::Paths{{}, open.lexical(start), bare};
}

}  // namespace

// Each scope's lists are made once its parent's are: a scope that imports
// nothing of another file shares its parent's lists.
OpenPaths::OpenPaths(const Scopes& scopes)
    : scopes_(scopes), walk_(scopes.size()), lexical_(scopes.size()), at_(scopes.size() + 1, 0) {
  for (std::size_t s = 0; s < scopes.size(); ++s) {
    at_[s] = static_cast<std::uint32_t>(imports_.size());
    const std::vector<model::Import>& imports = scopes[s].imports;
    for (std::size_t k = 0; k < imports.size(); ++k) {
      if (imports[k].item || imports[k].package_scope) imports_.push_back(static_cast<std::uint32_t>(k));
    }
  }
  at_[scopes.size()] = static_cast<std::uint32_t>(imports_.size());
  std::vector<bool> made(scopes.size(), false);
  std::vector<std::optional<ScopeId>> based_around(scopes.size());
  std::vector<std::uint32_t> chain;
  for (std::size_t s = 0; s < scopes.size(); ++s) {
    // The scopes from `s` out to the first whose lists are made.
    chain.clear();
    for (std::optional<ScopeId> k = ScopeId{static_cast<std::uint32_t>(s)}; k && !made[model::index(*k)];
         k = at(scopes, *k).parent)
      chain.push_back(model::index(*k));
    for (std::size_t j = chain.size(); j-- > 0;) {
      const std::uint32_t k = chain[j];
      const std::optional<ScopeId> parent = scopes[k].parent;
      based_around[k] = based(scopes[k]) ? ScopeId{k}
                        : parent         ? based_around[model::index(*parent)]
                                         : std::nullopt;
      make(k, based_around[k]);
      made[k] = true;
    }
  }
}

// walk: this scope's open imports before its parent's, each path once.
// lexical: the same up to the first class with a base (`cls`), each path
// once, then the walk from outside that class.
void OpenPaths::make(std::uint32_t s, std::optional<ScopeId> cls) {
  const model::Scope& scope = scopes_[s];
  const std::optional<ScopeId> parent = scope.parent;
  const model::SharedPaths none;
  const model::SharedPaths& parent_walk = parent ? walk_[model::index(*parent)] : none;
  if (!has_open_imports(scope)) {
    walk_[s] = parent_walk;
  } else {
    std::vector<Path> paths;
    add_open_imports(scope, paths);
    if (parent_walk) paths.insert(paths.end(), parent_walk->begin(), parent_walk->end());
    walk_[s] = shared(keep_first(std::move(paths)));
  }
  if (!cls) {
    lexical_[s] = walk_[s];
  } else if (!based(scope) && !has_open_imports(scope)) {
    lexical_[s] = lexical_[model::index(*parent)];
  } else {
    std::vector<Path> paths;
    for (std::optional<ScopeId> k = ScopeId{s};; k = at(scopes_, *k).parent) {
      add_open_imports(at(scopes_, *k), paths);
      if (*k == *cls) break;
    }
    paths = keep_first(std::move(paths));
    if (const std::optional<ScopeId> outside = at(scopes_, *cls).parent;
        outside && walk_[model::index(*outside)]) {
      const std::vector<Path>& after = *walk_[model::index(*outside)];
      paths.insert(paths.end(), after.begin(), after.end());
    }
    lexical_[s] = shared(std::move(paths));
  }
}

// The class's bases come before anything outside it: the walk stops at the
// first class with a base that does not declare the name, and what the name
// means outside that class is kept for when no base declares it.
Resolution lexical(const Scopes& scopes, ScopeId start, std::string_view name, bool bare,
                   const OpenPaths* open) {
  const auto any = [](SymbolId) { return true; };
  if (open != nullptr) {
    const OpenPaths::Met met = open->first_met(start, name, any);
    if (met.kind == OpenPaths::Met::Kind::Shared) return open_lexical(scopes, *open, start, bare);
    if (met.kind == OpenPaths::Met::Kind::Declared && !met.past_base) return res::Local{met.symbol};
  }
  std::vector<Path> candidates;
  std::vector<ScopeId> seen;
  for (std::optional<ScopeId> s = start; s; s = at(scopes, *s).parent) {
    const model::Scope& scope = at(scopes, *s);
    if (auto found = scope.find(name)) return res::Local{*found};
    for (const model::Import& import : scope.imports) {
      seen.clear();
      if (auto found = through(scopes, import, name, any, candidates, seen)) return res::Local{*found};
    }
    if (scope.kind != model::ScopeKind::Class || !scope.base) continue;
    res::Inherited out{*scope.base, {}, std::nullopt, *s};
    std::vector<Path> outside;
    if (scope.parent) out.outer = walk(scopes, *scope.parent, name, any, outside);
    if (!out.outer) {
      out.paths.own = keep_first(std::move(candidates));
      out.paths.own.insert(out.paths.own.end(), outside.begin(), outside.end());
      if (bare) out.paths.own.push_back(Path{std::string(name), false});
    }
    return out;
  }
  candidates = keep_first(std::move(candidates));
  if (bare) candidates.push_back(Path{std::string(name), false});
  if (candidates.empty()) return res::Unresolved{};
  return res::Paths{std::move(candidates)};
}

Resolution named_at_file_scope(const Scopes& scopes, const Symbols& symbols, std::string_view name,
                               SymbolKind kind) {
  if (auto found = at(scopes, model::kRootScope).find(name);
      found && symbols[model::index(*found)].kind == kind) {
    return res::Local{*found};
  }
  return single_path(std::string(name), false);
}

Resolution path_head(const Scopes& scopes, const Symbols& symbols, ScopeId start, std::string_view name,
                     const OpenPaths* open) {
  std::vector<Path> candidates;
  auto accept = [&](SymbolId id) {
    const SymbolKind k = symbols[model::index(id)].kind;
    return k == SymbolKind::Package || k == SymbolKind::Type || k == SymbolKind::Class;
  };
  if (open != nullptr) {
    const OpenPaths::Met met = open->first_met(start, name, accept);
    if (met.kind == OpenPaths::Met::Kind::Shared) return res::Paths{{}, open->walk(start), true};
    if (met.kind == OpenPaths::Met::Kind::Declared) return res::Local{met.symbol};
  }
  if (auto found = walk(scopes, start, name, accept, candidates)) return res::Local{*found};
  candidates.push_back(Path{std::string(name), false});
  return res::Paths{std::move(candidates)};
}

Resolution scoped(const Scopes& scopes, const Symbols& symbols, ScopeId start, std::string_view prefix,
                  std::string_view name) {
  for (std::optional<ScopeId> s = start; s; s = at(scopes, *s).parent) {
    const auto found = at(scopes, *s).find(prefix);
    if (!found) continue;
    const model::Symbol& sym = symbols[model::index(*found)];
    if (sym.kind == SymbolKind::Type) return single_path(fmt::format("{}::{}", prefix, name), true);
    if (sym.kind != SymbolKind::Package && sym.kind != SymbolKind::Class) continue;
    if (!sym.body) continue;
    const model::Scope& body = at(scopes, *sym.body);
    if (auto member = body.find(name)) return res::Local{*member};
    if (sym.kind == SymbolKind::Class && body.base) return res::Inherited{*body.base, {}, {}, *sym.body};
    if (sym.kind == SymbolKind::Package) return exported(scopes, *sym.body, name);
    return res::Unresolved{};
  }
  return single_path(fmt::format("{}::{}", prefix, name), true);
}

Resolution port(const Scopes& scopes, const Symbols& symbols, std::string_view module,
                std::string_view name) {
  const auto found = at(scopes, model::kRootScope).find(module);
  if (found) {
    const model::Symbol& sym = symbols[model::index(*found)];
    if (sym.kind == SymbolKind::Module && sym.body) {
      if (auto member = at(scopes, *sym.body).find(name)) return res::Local{*member};
      return res::Unresolved{};
    }
  }
  return single_path(std::string(module), true);
}

Resolution this_member(const Scopes& scopes, ScopeId start, std::string_view name) {
  const std::optional<ScopeId> cls = enclosing_class(scopes, start, false);
  if (!cls) return res::Unresolved{};
  const model::Scope& body = at(scopes, *cls);
  if (auto member = body.find(name)) return res::Local{*member};
  if (body.base) return res::Inherited{*body.base, {}, {}, *cls};
  return res::Unresolved{};
}

Resolution super_member(const Scopes& scopes, ScopeId start) {
  const std::optional<ScopeId> cls = enclosing_class(scopes, start, false);
  if (!cls || !at(scopes, *cls).base) return res::Unresolved{};
  return res::Inherited{*at(scopes, *cls).base, {}, {}, *cls};
}

}  // namespace vlog_semantic::resolve
