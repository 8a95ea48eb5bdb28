#include "vlog_semantic/analyze.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "vlog_semantic/bind.h"
#include "vlog_semantic/class_chains.h"
#include "vlog_semantic/resolve_uses.h"

namespace vlog_semantic {

namespace {

using model::ScopeId;
using model::SymbolKind;
using PackageTable = std::unordered_map<std::string_view, ScopeId>;

// Uses resolved per pool task.
constexpr std::size_t kUsesPerTask = 2048;

// Bodies of the packages declared in the file, by name; a later package of
// the same name wins.
PackageTable package_table(const std::vector<model::Symbol>& symbols) {
  PackageTable table;
  for (const model::Symbol& s : symbols) {
    if (s.kind == SymbolKind::Package && s.body) table.insert_or_assign(s.name, *s.body);
  }
  return table;
}

void settle_imports(std::vector<model::Scope>& scopes, const PackageTable& packages) {
  if (packages.empty()) return;
  for (model::Scope& scope : scopes) {
    for (std::vector<model::Import>* list : {&scope.imports, &scope.exports}) {
      for (model::Import& import : *list) {
        auto it = packages.find(import.package);
        if (it != packages.end()) import.package_scope = it->second;
      }
    }
  }
}

// Every item of the file bound, in parts on `pool` when there is one and
// the file or one of its design units is worth it.
bind::Binder bind_file(const vlog_parser::ast::SourceFile& file, std::string_view text,
                       support::WorkerPool* pool) {
  model::Scope root;
  root.kind = model::ScopeKind::Root;
  root.range = file.range;
  bind::Binder binder(std::vector<model::Scope>{std::move(root)}, text);
  binder.pool = pool;
  binder.bind_body(file.items, model::kRootScope);
  return binder;
}

// A member read through a handle whose type a class leaves to its bases is
// resolved again once the bases are followed: a file without such a class
// costs one look at its scopes. In order, as a member's resolution may read
// another's (a loop over an array's keys).
void settle_members(const bind::Binder& binder, resolve::UseResolver& resolver,
                    std::vector<model::Reference>& references) {
  const auto derived = [](const model::Scope& s) { return s.kind == model::ScopeKind::Class && s.base; };
  if (std::none_of(binder.scopes.begin(), binder.scopes.end(), derived)) return;
  resolver.read_types_from(references);
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (std::holds_alternative<bind::target::Member>(binder.pending[i].target) &&
        std::holds_alternative<model::resolution::Unresolved>(references[i].resolution))
      references[i].resolution = resolver.resolve(i);
  }
}

// Where a use was kept among the references, or kDropped.
constexpr std::uint32_t kDropped = ~std::uint32_t{0};

// The uses naming the symbols' types and the prefixes of members, as kept.
// A symbol typed twice (a header port declared again in the body) keeps the
// last, as the resolution of its members reads it.
void link_uses(const bind::Binder& binder, std::span<const std::uint32_t> kept_as, Semantics& out) {
  for (const bind::Typed& t : binder.typed) {
    if (t.use < kept_as.size() && kept_as[t.use] != kDropped)
      out.typed.emplace_back(t.symbol, model::ReferenceId{kept_as[t.use]});
  }
  std::stable_sort(out.typed.begin(), out.typed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto last = std::unique(out.typed.rbegin(), out.typed.rend(),
                                [](const auto& a, const auto& b) { return a.first == b.first; });
  out.typed.erase(out.typed.begin(), last.base());
  for (std::size_t i = 0; i < kept_as.size(); ++i) {
    const auto* member = std::get_if<bind::target::Member>(&binder.pending[i].target);
    if (member == nullptr || kept_as[i] == kDropped || member->prefix >= kept_as.size() ||
        kept_as[member->prefix] == kDropped)
      continue;
    out.prefixes.emplace_back(model::ReferenceId{kept_as[i]}, model::ReferenceId{kept_as[member->prefix]});
  }
}

}  // namespace

Semantics analyze(const vlog_parser::ast::SourceFile& file, std::string_view text,
                  support::WorkerPool* pool) {
  bind::Binder binder = bind_file(file, text, pool);
  binder.bind_deferred();

  settle_imports(binder.scopes, package_table(binder.symbols));

  Semantics out;
  // Each use is resolved into its own slot; the scopes and symbols are only
  // read. On the pool: BM_AnalyzeSynthetic1MBOnPool (bench_analyze).
  resolve::UseResolver resolver(binder);
  out.references.resize(binder.pending.size());
  support::for_each_in_runs(pool, binder.pending.size(), kUsesPerTask, [&](std::size_t i) {
    const bind::Pending& use = binder.pending[i];
    out.references[i] = model::Reference{std::string(use.name), resolver.resolve(i), use.range, use.scope};
  });
  // A class's bases may be declared anywhere in the file, and a chain is
  // read once for all the uses below it: after the uses, in one pass.
  resolve::follow_bases(binder.scopes, binder.symbols, out.references);
  settle_members(binder, resolver, out.references);
  std::vector<std::uint32_t> kept_as(out.references.size(), kDropped);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.references.size(); ++i) {
    if (resolve::unattributed(binder.pending[i], out.references[i].resolution)) continue;
    if (kept != i) out.references[kept] = std::move(out.references[i]);
    kept_as[i] = static_cast<std::uint32_t>(kept++);
  }
  out.references.resize(kept);
  out.references_by_symbol = ReferencesBySymbol(out.references, binder.symbols.size());
  link_uses(binder, kept_as, out);
  out.scopes = std::move(binder.scopes);
  out.symbols = std::move(binder.symbols);
  return out;
}

}  // namespace vlog_semantic
