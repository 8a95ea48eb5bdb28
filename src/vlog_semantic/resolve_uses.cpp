#include "vlog_semantic/resolve_uses.h"

#include <fmt/format.h>

#include <string>
#include <variant>

#include "support/overloaded.h"
#include "vlog_semantic/class_chains.h"
#include "vlog_semantic/resolve.h"

namespace vlog_semantic::resolve {

namespace res = model::resolution;
using model::SymbolKind;

UseResolver::UseResolver(const bind::Binder& binder)
    : b_(binder), open_(binder.scopes), type_use_(binder.symbols.size(), kNoUse) {
  for (const bind::Typed& t : binder.typed) {
    if (model::index(t.symbol) < type_use_.size() && t.use < b_.pending.size())
      type_use_[model::index(t.symbol)] = t.use;
  }
}

// A member's prefix is recorded before it, so the chain back to the use it
// starts from only goes down.
model::Resolution UseResolver::resolve(std::size_t i) const {
  if (!std::holds_alternative<bind::target::Member>(b_.pending[i].target)) return direct(b_.pending[i]);
  std::vector<std::uint32_t> chain{static_cast<std::uint32_t>(i)};
  while (const auto* m = std::get_if<bind::target::Member>(&b_.pending[chain.back()].target)) {
    if (m->prefix >= chain.back()) return res::Unresolved{};
    chain.push_back(m->prefix);
  }
  model::Resolution r = direct(b_.pending[chain.back()]);
  for (std::size_t k = chain.size() - 1; k-- > 0;) r = member(r, b_.pending[chain[k]]);
  return r;
}

model::Resolution UseResolver::direct(const bind::Pending& use) const {
  const auto& scopes = b_.scopes;
  const auto& symbols = b_.symbols;
  const std::string_view n = use.name;
  const model::ScopeId s0 = use.scope;
  namespace t = bind::target;
  return std::visit(
      support::overloaded{
          [&](const t::Plain&) { return lexical(scopes, s0, n, false, &open_); },
          [&](const t::TypeName&) { return lexical(scopes, s0, n, true, &open_); },
          [&](const t::PackageName&) { return named_at_file_scope(scopes, symbols, n, SymbolKind::Package); },
          [&](const t::ModuleName&) { return named_at_file_scope(scopes, symbols, n, SymbolKind::Module); },
          [&](const t::PathHead&) { return path_head(scopes, symbols, s0, n, &open_); },
          [&](const t::Scoped& x) { return scoped(scopes, symbols, s0, x.prefix, n); },
          [&](const t::Port& x) { return port(scopes, symbols, x.module, n); },
          [&](const t::ThisMember&) { return this_member(scopes, s0, n); },
          [&](const t::SuperMember&) { return super_member(scopes, s0); },
          [&](const t::EndLabel& x) { return model::Resolution{res::Local{x.symbol}}; },
          [&](const t::Member&) { return model::Resolution{res::Unresolved{}}; },
      },
      use.target);
}

model::Resolution UseResolver::member(const model::Resolution& prefix, const bind::Pending& use) const {
  const auto& m = std::get<bind::target::Member>(use.target);
  const auto* local = std::get_if<res::Local>(&prefix);
  if (local == nullptr) return res::Unresolved{};
  const Members where = members_of(local->symbol);
  if (where.scope) {
    const model::Scope& body = b_.scopes[model::index(*where.scope)];
    const auto found = body.find(use.name);
    if (found && (!m.argument || b_.symbols[model::index(*found)].kind == SymbolKind::Argument))
      return res::Local{*found};
    // A member the handle's class does not declare is one of its bases',
    // as a bare use in the class reads it: followed as far as the file
    // declares them, then left to the base where the chain leaves the file.
    if (!found && !m.argument && body.kind == model::ScopeKind::Class && body.base)
      return follow_bases(b_.scopes, b_.symbols, use.name, res::Inherited{*body.base, {}, {}, *where.scope});
    return res::Unresolved{};
  }
  if (!where.container.empty() && !m.argument) {
    // A class written with its package (`p::c h;`) is named with the member
    // after it, as `p::c::m`: the text before the last "::" is the class.
    if (where.container.find("::") != std::string::npos)
      return res::Paths{{model::Path{fmt::format("{}::{}", where.container, use.name), true}}};
    return res::Paths{{model::Path{where.container, true}}};
  }
  return res::Unresolved{};
}

// A generate block's or subroutine's own scope; the body of an instance's
// module, of a variable's, port's, argument's or struct member's struct,
// class or interface type, through type aliases, or of the struct written out
// as its type. A type of another file gives its name, whose members the index
// may know.
UseResolver::Members UseResolver::members_of(model::SymbolId id) const {
  const model::Symbol* sym = &b_.symbols[model::index(id)];
  switch (sym->kind) {
    case SymbolKind::Block:
    case SymbolKind::Function:
    case SymbolKind::Task:
      return {sym->body, {}};
    case SymbolKind::Port:
    case SymbolKind::Net:
    case SymbolKind::Variable:
    case SymbolKind::Argument:
    case SymbolKind::Parameter:
    case SymbolKind::StructMember:
      if (sym->body) return {sym->body, {}};
      break;
    case SymbolKind::Instance:
      break;
    default:
      return {};
  }
  for (int hop = 0; hop < kAliasHops; ++hop) {
    std::uint32_t use = type_use_[model::index(id)];
    // A key's type is written as an array's dimension, a plain name there.
    const bool key = use == kNoUse && hop == 0;
    if (key) use = key_type_use(id);
    if (use == kNoUse) return {};
    const bind::Pending& type = b_.pending[use];
    const model::Resolution r = type_named(use);
    if (std::holds_alternative<res::Paths>(r)) {
      const bool named = std::holds_alternative<bind::target::ModuleName>(type.target) ||
                         std::holds_alternative<bind::target::TypeName>(type.target) ||
                         (key && std::holds_alternative<bind::target::Plain>(type.target));
      if (named) return Members{std::nullopt, std::string(type.name)};
      // A type written with its package or class (`p::c`): the index finds
      // its members under that whole name.
      if (const auto* scoped = std::get_if<bind::target::Scoped>(&type.target))
        return Members{std::nullopt, fmt::format("{}::{}", scoped->prefix, type.name)};
      return Members{};
    }
    const auto* local = std::get_if<res::Local>(&r);
    if (local == nullptr) return {};
    id = local->symbol;
    sym = &b_.symbols[model::index(id)];
    const bool opens =
        sym->kind == SymbolKind::Module || sym->kind == SymbolKind::Class || sym->kind == SymbolKind::Type;
    if (sym->body && opens) return {sym->body, {}};
    if (sym->kind != SymbolKind::Type) return {};  // else an alias: follow its type
  }
  return {};
}

// A type a class leaves to bases the file does not hold, or that run in a
// cycle, is the one its name means outside the class: a base rarely
// declares a type, and a handle's members are then read as written.
model::Resolution UseResolver::type_named(std::uint32_t use) const {
  model::Resolution r = direct(b_.pending[use]);
  if (!std::holds_alternative<res::Inherited>(r) || use >= settled_.size()) return r;
  r = settled_[use].resolution;
  auto* inherited = std::get_if<res::Inherited>(&r);
  if (inherited == nullptr) return r;
  if (inherited->outer) return res::Local{*inherited->outer};
  if (!inherited->paths.empty()) return std::move(inherited->paths);
  return res::Unresolved{};
}

// The array's use is recorded before its loop's variables are declared, and
// resolved where they are not visible, so this never comes back to `id`.
std::uint32_t UseResolver::key_type_use(model::SymbolId id) const {
  for (const bind::Keyed& loop : b_.keyed) {
    if (!loop.loop || loop.symbol != id) continue;
    const model::Resolution walked = resolve(loop.use);
    const auto* array = std::get_if<res::Local>(&walked);
    if (array == nullptr) return kNoUse;
    for (const bind::Keyed& dim : b_.keyed) {
      if (!dim.loop && dim.symbol == array->symbol && dim.position == loop.position) return dim.use;
    }
    return kNoUse;
  }
  return kNoUse;
}

bool unattributed(const bind::Pending& use, const model::Resolution& r) {
  if (!use.attributed_only || std::holds_alternative<res::Unresolved>(r)) return use.attributed_only;
  // A member through a handle whose class leaves it to a base the file does
  // not declare is that base's: the index finds it there.
  return std::holds_alternative<res::Inherited>(r) &&
         !std::holds_alternative<bind::target::Member>(use.target);
}

}  // namespace vlog_semantic::resolve
