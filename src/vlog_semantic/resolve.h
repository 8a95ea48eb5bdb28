#pragma once

// Name resolution within one file. Every lookup answers a symbol of the file
// when it finds one, else the paths under which the workspace index may know
// the name, else Unresolved. Nothing here looks beyond the file.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vlog_semantic/model.h"

namespace vlog_semantic::resolve {

using model::Resolution;
using model::ScopeId;
using Scopes = std::vector<model::Scope>;
using Symbols = std::vector<model::Symbol>;

// The paths that the wildcard imports of packages the file does not declare
// give every name looked up from a scope, one list for all of them, made
// once for the scopes of a file (read from any thread after). A name whose
// lookup meets nothing else (no declaration, no import of its own name, no
// package of the file declaring or exporting it) gets its scope's list.
class OpenPaths {
 public:
  explicit OpenPaths(const Scopes& scopes);

  // The paths of a lookup from `start` that leaves the name open: a lexical
  // one (to the first class with a base, then outside it), or a walk to
  // the root alone. Null when there are none.
  const model::SharedPaths& lexical(ScopeId start) const { return lexical_[model::index(start)]; }
  const model::SharedPaths& walk(ScopeId start) const { return walk_[model::index(start)]; }

  // What looking `name` up from `start` meets first, scope by scope
  // outward: a declaration that `accept`s (for a lexical lookup, any), or
  // an import that may bring it (of the name, or of a package of the file
  // that declares it or exports), or nothing but the shared paths.
  struct Met {
    enum class Kind : std::uint8_t { Shared, Declared, Imported } kind = Kind::Shared;
    model::SymbolId symbol{};  // when Declared
    bool past_base = false;    // when Declared: outside a class with a base
  };
  template <typename Accept>
  Met first_met(ScopeId start, std::string_view name, const Accept& accept) const;

 private:
  void make(std::uint32_t scope, std::optional<ScopeId> cls);

  const Scopes& scopes_;
  std::vector<model::SharedPaths> walk_, lexical_;  // by scope
  // By scope, the imports each name must be checked against: those of an
  // item, and those of the file's packages; at scope s, from at_[s] to at_[s + 1].
  std::vector<std::uint32_t> at_, imports_;
};

// A plain name (or, with `bare`, a type name) used in `start`: declared names
// and imports from the innermost scope outward, up to the first class with
// a base that does not declare it, whose bases come first (Inherited, with
// what the name means outside that class). With `open`, a name left open
// shares its scope's paths.
Resolution lexical(const Scopes& scopes, ScopeId start, std::string_view name, bool bare,
                   const OpenPaths* open = nullptr);

// A name that only a top-level declaration of `kind` can settle (packages,
// modules).
Resolution named_at_file_scope(const Scopes& scopes, const Symbols& symbols, std::string_view name,
                               model::SymbolKind kind);

// The first name of `a::b`, a class base or a method's class: like a bare
// lexical lookup that accepts only packages, types and classes, and never
// answers Inherited or Unresolved.
Resolution path_head(const Scopes& scopes, const Symbols& symbols, ScopeId start, std::string_view name,
                     const OpenPaths* open = nullptr);

template <typename Accept>
OpenPaths::Met OpenPaths::first_met(ScopeId start, std::string_view name, const Accept& accept) const {
  bool past_base = false;
  for (std::optional<ScopeId> s = start; s; s = scopes_[model::index(*s)].parent) {
    const model::Scope& scope = scopes_[model::index(*s)];
    if (auto found = scope.find(name); found && accept(*found))
      return {Met::Kind::Declared, *found, past_base};
    for (std::uint32_t k = at_[model::index(*s)]; k < at_[model::index(*s) + 1]; ++k) {
      const model::Import& import = scope.imports[imports_[k]];
      if (import.item) {
        if (*import.item == name) return {Met::Kind::Imported};
        continue;
      }
      const model::Scope& body = scopes_[model::index(*import.package_scope)];
      if (!body.exports.empty() || body.find(name)) return {Met::Kind::Imported};
    }
    past_base = past_base || (scope.kind == model::ScopeKind::Class && scope.base);
  }
  return {};
}

// `name` written after `prefix::` in `start`.
Resolution scoped(const Scopes& scopes, const Symbols& symbols, ScopeId start, std::string_view prefix,
                  std::string_view name);

// `.name(...)` of an instance of `module`: its port or parameter.
Resolution port(const Scopes& scopes, const Symbols& symbols, std::string_view module, std::string_view name);

// `this.name` and `super.name` used in `start`.
Resolution this_member(const Scopes& scopes, ScopeId start, std::string_view name);
Resolution super_member(const Scopes& scopes, ScopeId start);

}  // namespace vlog_semantic::resolve
