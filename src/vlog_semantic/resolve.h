#pragma once

// Name resolution within one file. Every lookup answers a symbol of the file
// when it finds one, else the paths under which the workspace index may know
// the name, else Unresolved. Nothing here looks beyond the file.

#include <string_view>
#include <vector>

#include "vlog_semantic/model.h"

namespace vlog_semantic::resolve {

using model::Resolution;
using model::ScopeId;
using Scopes = std::vector<model::Scope>;
using Symbols = std::vector<model::Symbol>;

// A plain name (or, with `bare`, a type name) used in `start`: declared names
// and imports from the innermost scope outward, up to the first class with
// a base that does not declare it, whose bases come first (Inherited, with
// what the name means outside that class).
Resolution lexical(const Scopes& scopes, ScopeId start, std::string_view name, bool bare);

// A name that only a top-level declaration of `kind` can settle (packages,
// modules).
Resolution named_at_file_scope(const Scopes& scopes, const Symbols& symbols, std::string_view name,
                               model::SymbolKind kind);

// The first name of `a::b`, a class base or a method's class: like a bare
// lexical lookup that accepts only packages, types and classes, and never
// answers Inherited or Unresolved.
Resolution path_head(const Scopes& scopes, const Symbols& symbols, ScopeId start, std::string_view name);

// `name` written after `prefix::` in `start`.
Resolution scoped(const Scopes& scopes, const Symbols& symbols, ScopeId start, std::string_view prefix,
                  std::string_view name);

// `.name(...)` of an instance of `module`: its port or parameter.
Resolution port(const Scopes& scopes, const Symbols& symbols, std::string_view module, std::string_view name);

// `this.name` and `super.name` used in `start`.
Resolution this_member(const Scopes& scopes, ScopeId start, std::string_view name);
Resolution super_member(const Scopes& scopes, ScopeId start);

}  // namespace vlog_semantic::resolve
