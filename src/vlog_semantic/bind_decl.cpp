// Binding of data types, declarators, parameters, type definitions and
// timing controls.

#include <algorithm>

#include "support/overloaded.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_semantic/bind.h"
#include "vlog_semantic/scan.h"

namespace vlog_semantic::bind {

void Binder::bind_dims(ast::List<ast::Dim> dims, ScopeId scope) {
  for (const ast::Dim& d : dims) {
    if (const auto* b = std::get_if<ast::dim::Bounds>(&d.kind)) {
      bind_expr(b->first, scope);
      bind_expr(b->second, scope);
    }
  }
}

// A dimension written as one name (`[item]`, `[p::item]`) indexes an
// associative array by that type, when the name is a type's; resolution
// decides that.
void Binder::bind_unpacked_dims(std::optional<SymbolId> symbol, ast::List<ast::Dim> dims, ScopeId scope) {
  std::uint32_t position = 0;
  for (const ast::Dim& d : dims) {
    const std::size_t before = pending.size();
    bind_dims(ast::List<ast::Dim>(&d, 1), scope);
    const auto* bounds = std::get_if<ast::dim::Bounds>(&d.kind);
    const bool named = bounds && bounds->first && !bounds->second &&
                       (std::holds_alternative<ast::expr::Ident>(bounds->first->kind) ||
                        std::holds_alternative<ast::Box<ast::expr::Scoped>>(bounds->first->kind));
    if (const auto use = recorded_since(before); symbol && named && use)
      keyed.push_back(Keyed{*symbol, *use, position});
    ++position;
  }
}

// The tree keeps a type's name without its position, so its words are
// searched in the text between the two window offsets.
std::optional<std::uint32_t> Binder::bind_data_type(const ast::DataType& type, std::uint32_t window_start,
                                                    std::uint32_t window_end, ScopeId scope) {
  const std::size_t before = pending.size();
  const std::string_view name = type.name;
  if (!name.empty() && !vlog_parser::token::is_keyword(name)) {
    const std::uint32_t end = std::min<std::uint32_t>(window_end, static_cast<std::uint32_t>(text_.size()));
    const std::uint32_t start = std::min(window_start, end);
    scan::NameScanner scanner(text_, start, end);
    const TextRange none{start, start};
    const std::size_t sep = name.find("::");
    if (sep != std::string_view::npos) {
      const std::string_view head = name.substr(0, sep);
      const std::string_view rest = name.substr(sep + 2);
      const TextRange head_range = scanner.find(head).value_or(none);
      const TextRange rest_range = scanner.find(rest).value_or(none);
      use_name(scope, head, head_range, target::PathHead{});
      use_name(scope, rest, rest_range, target::Scoped{head});
    } else {
      const std::string_view word = name.substr(0, name.find('.'));
      use_name(scope, word, scanner.find(word).value_or(none), target::TypeName{});
    }
  }
  const std::optional<std::uint32_t> named = recorded_since(before);
  bind_dims(type.dims, scope);
  return named;
}

void Binder::bind_declarators(ast::List<ast::Declarator> declarators, SymbolKind kind,
                              const ast::DataType& type, TextRange range, ScopeId scope) {
  if (declarators.empty()) {
    bind_data_type(type, range.start, std::max(range.end, range.start), scope);
    return;
  }
  const auto type_use =
      bind_data_type(type, range.start, std::max(declarators.front().range.start, range.start), scope);
  const auto body = bind_struct_body(type, range, scope, scope);
  for (const ast::Declarator& d : declarators) {
    auto symbol = declare(scope, d.name, kind, d.name_range, d.range);
    // A body declaration of a header port gives the port its type.
    if (!symbol && kind == SymbolKind::Port) symbol = scopes[model::index(scope)].find(d.name);
    note_type(symbol, type_use);
    open_members(symbol, body);
    bind_unpacked_dims(symbol, d.dims, scope);
    bind_expr(d.init, scope);
  }
}

void Binder::bind_param_ports(const std::optional<ast::List<ast::ParamPort>>& ports, ScopeId scope) {
  if (!ports) return;
  for (const ast::ParamPort& p : *ports) {
    bind_data_type(p.data_type, p.range.start, std::max(p.name_range.start, p.range.start), scope);
    declare(scope, p.name, SymbolKind::Parameter, p.name_range, p.range);
    bind_dims(p.dims, scope);
    bind_expr(p.default_value, scope);
  }
}

void Binder::bind_typedef(const ast::Typedef& t, TextRange range, ScopeId scope) {
  const std::uint32_t window_end = std::max(t.name_range.start, range.start);
  std::visit(support::overloaded{
                 [&](const ast::typedef_kind::Type& k) {
                   const auto type_use = bind_data_type(k.type, range.start, window_end, scope);
                   note_type(declare(scope, t.name, SymbolKind::Type, t.name_range, range), type_use);
                 },
                 [&](const ast::typedef_kind::Enum& k) {
                   declare(scope, t.name, SymbolKind::Type, t.name_range, range);
                   if (k.type.base != nullptr) bind_data_type(*k.type.base, range.start, window_end, scope);
                   for (const ast::EnumMember& m : k.type.members) {
                     declare(scope, m.name, SymbolKind::EnumVariant, m.name_range, m.range);
                     bind_expr(m.value, scope);
                   }
                 },
                 [&](const ast::typedef_kind::Struct& k) {
                   const auto symbol = declare(scope, t.name, SymbolKind::Type, t.name_range, range);
                   const ScopeId body = new_scope(model::ScopeKind::Struct, scope, range);
                   link(symbol, body);
                   bind_struct_members(k.type.members, body, scope);
                 },
                 // Only announces the class that its scope declares, later in
                 // this file or in a header pasted into it: a name of that
                 // class, so that the class keeps its name and its members.
                 [&](const ast::typedef_kind::ForwardClass&) {
                   use_name(scope, t.name, t.name_range, target::TypeName{});
                 },
             },
             t.kind);
  bind_dims(t.dims, scope);
}

std::optional<ScopeId> Binder::bind_struct_body(const ast::DataType& type, TextRange range, ScopeId parent,
                                                ScopeId scope) {
  const auto* written = type.extra != nullptr ? std::get_if<ast::StructType>(type.extra) : nullptr;
  if (written == nullptr) return std::nullopt;
  const ScopeId body = new_scope(model::ScopeKind::Struct, parent, range);
  bind_struct_members(written->members, body, scope);
  return body;
}

// A body has one owner: of several names declared with one written-out
// struct (`struct { ... } a, b;`) the first opens its members, and member
// uses through the others stay unresolved.
void Binder::open_members(std::optional<SymbolId> symbol, std::optional<ScopeId> body) {
  if (!symbol || !body || scopes[model::index(*body)].owner || symbol_at(*symbol).body) return;
  link(symbol, *body);
}

// A member's own struct nests in the body that declares the member; a member
// of a named type takes that type's members (`s.pair.lo`).
void Binder::bind_struct_members(ast::List<ast::StructMember> members, ScopeId body, ScopeId scope) {
  for (const ast::StructMember& m : members) {
    const std::uint32_t first = m.declarators.empty() ? m.range.end : m.declarators.front().range.start;
    const auto type_use = bind_data_type(m.data_type, m.range.start, std::max(first, m.range.start), scope);
    const auto nested = bind_struct_body(m.data_type, m.range, body, scope);
    for (const ast::Declarator& d : m.declarators) {
      const auto symbol = declare(body, d.name, SymbolKind::StructMember, d.name_range, d.range);
      note_type(symbol, type_use);
      open_members(symbol, nested);
      bind_dims(d.dims, scope);
      bind_expr(d.init, scope);
    }
  }
}

void Binder::bind_timing(const ast::TimingControl& control, ScopeId scope) {
  std::visit(support::overloaded{
                 [&](const ast::timing::Delay& d) { bind_expr(d.value, scope); },
                 [&](const ast::timing::Event& ev) {
                   std::visit(support::overloaded{
                                  [&](const ast::sens::Single& s) { bind_expr(s.expr, scope); },
                                  [](const ast::sens::Star&) {},
                                  [&](const ast::sens::List& l) {
                                    for (const ast::SensItem& item : l.items) bind_expr(item.expr, scope);
                                  },
                              },
                              ev.list);
                 },
             },
             control);
}

}  // namespace vlog_semantic::bind
