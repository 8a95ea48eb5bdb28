#include "vlog_refactor/check/package_reach.h"

#include <algorithm>
#include <string_view>

#include "vlog_parser/lexer/identifier.h"
#include "vlog_refactor/scope/macro_args.h"

namespace vlog_refactor::check {

namespace {

namespace model = vlog_semantic::model;
using model::ScopeKind;
using model::SymbolKind;

// Whether `s`, a design element, is declared with `module` (or
// `macromodule`): interfaces and programs are modules to the analysis too.
// A declaration led by anything else (an attribute) is not taken for one.
bool declared_module(std::string_view text, const model::Symbol& s) {
  if (s.kind != SymbolKind::Module || s.range.start >= text.size()) return false;
  const std::size_t end = vlog_parser::token::identifier_end(text, s.range.start);
  const std::string_view word = text.substr(s.range.start, end - s.range.start);
  return word == "module" || word == "macromodule";
}

// Headers pasted into headers pasted into a package, this deep at most;
// deeper, tarvek does not follow.
constexpr int kDepth = 16;

}  // namespace

bool beyond_packages(scope::Scope& scope, const scope::Located& located, bool body) {
  if (located.file >= scope.sources().size()) return false;
  const scope::Analysis* a = scope.analysis(located.file);
  if (a == nullptr || model::index(located.symbol) >= a->semantics->symbols.size()) return false;
  const vlog_semantic::Semantics& sem = *a->semantics;
  const std::string_view text = scope.sources()[located.file].text;
  const model::Symbol& s = sem.symbol(located.symbol);
  if (body && !s.body) return false;
  if (s.kind == SymbolKind::Module && !declared_module(text, s)) return false;
  bool in_module = s.kind == SymbolKind::Module;
  for (std::optional<model::ScopeId> id = body ? *s.body : s.scope; id; id = sem.scope(*id).parent) {
    const model::Scope& sc = sem.scope(*id);
    if (sc.kind == ScopeKind::Class || sc.kind == ScopeKind::Package) return false;
    if (sc.kind != ScopeKind::Module) continue;
    if (!sc.owner || !declared_module(text, sem.symbol(*sc.owner))) return false;
    in_module = true;
  }
  return in_module;
}

bool PackageReach::stands_in(std::uint32_t source, std::uint32_t offset) {
  return stands_in(source, offset, 0);
}

bool PackageReach::stands_in(std::uint32_t source, std::uint32_t offset, int depth) {
  switch (where(source, offset)) {
    case Where::Package:
      return true;
    case Where::Elsewhere:
      return false;
    case Where::Top:
      break;
  }
  return top_in_package(source, depth);
}

// Inside a package's body in its own source, inside a module (or an
// interface or program) there, or at the top of the source, a class or a
// subroutine there included: what surrounds that is where the source is
// pasted.
PackageReach::Where PackageReach::where(std::uint32_t source, std::uint32_t offset) {
  if (source >= scope_.sources().size()) return Where::Elsewhere;
  const scope::Analysis* a = scope_.analysis(source);
  if (a == nullptr) return Where::Elsewhere;
  const vlog_semantic::Semantics& sem = *a->semantics;
  for (std::optional<model::ScopeId> id = scope::scope_at(sem, offset); id; id = sem.scope(*id).parent) {
    const ScopeKind kind = sem.scope(*id).kind;
    if (kind == ScopeKind::Package) return Where::Package;
    if (kind == ScopeKind::Module) return Where::Elsewhere;
  }
  return Where::Top;
}

bool PackageReach::top_in_package(std::uint32_t source, int depth) {
  if (const auto known = tops_.find(source); known != tops_.end()) return known->second;
  if (depth > kDepth) return false;
  tops_.emplace(source, false);
  // A file the build compiles on its own stands in the compilation unit.
  const std::span<const std::string> order = scope_.compile_order();
  const bool alone = std::any_of(order.begin(), order.end(),
                                 [&](const std::string& path) { return scope_.index_of(path) == source; });
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> pasting = scope_.pasting(source);
  const bool in_package = !alone && !pasting.empty() &&
                          std::all_of(pasting.begin(), pasting.end(),
                                      [&](const auto& p) { return stands_in(p.first, p.second, depth + 1); });
  tops_[source] = in_package;
  return in_package;
}

}  // namespace vlog_refactor::check
