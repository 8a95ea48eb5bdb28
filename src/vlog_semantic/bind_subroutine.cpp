// Binding of functions, tasks, their arguments, let declarations and methods
// defined outside their class.

#include <algorithm>

#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

namespace {

std::string_view last_segment(std::string_view path) {
  const std::size_t k = path.rfind("::");
  return k == std::string_view::npos ? path : path.substr(k + 2);
}

bool opens_members(const model::Symbol& s) {
  return (s.kind == SymbolKind::Class || s.kind == SymbolKind::Package) && s.body.has_value();
}

}  // namespace

void Binder::bind_tf_args(ast::List<ast::TfArg> args, ScopeId scope) {
  for (const ast::TfArg& a : args) {
    const auto type_use =
        bind_data_type(a.data_type, a.range.start, std::max(a.name_range.start, a.range.start), scope);
    note_type(declare(scope, a.name, SymbolKind::Argument, a.name_range, a.range), type_use);
    bind_dims(a.dims, scope);
    bind_expr(a.default_value, scope);
  }
}

// A subroutine written with a class path before its name is set aside until
// every class of the file is known. Prototypes take the same path as
// definitions; their body scope holds only their arguments.
void Binder::bind_subroutine(const ast::item::Subroutine& d, bool task, TextRange range, ScopeId scope) {
  if (d.scope && !d.scope->empty()) {
    deferred.push_back(Deferred{task, scope, range, &d});
    return;
  }
  if (d.return_type != nullptr) {
    bind_data_type(*d.return_type, range.start, std::max(d.name_range.start, range.start), scope);
  }
  const auto symbol =
      declare(scope, d.name, task ? SymbolKind::Task : SymbolKind::Function, d.name_range, range);
  const ScopeId body = new_scope(task ? model::ScopeKind::Task : model::ScopeKind::Function, scope, range);
  link(symbol, body);
  bind_tf_args(d.ports, body);
  for (const ast::Stmt& s : d.body) bind_stmt(&s, body);
  use_end_label(scope, body, d.end_label, d.end_label_range);
}

// The scope an out-of-body definition belongs to: the body reached by
// following its class path from where it is written, else that scope itself.
ScopeId Binder::method_target(std::string_view path, ScopeId written) const {
  std::size_t k = path.find("::");
  std::optional<ScopeId> body;
  for (std::optional<ScopeId> s = written; s && !body; s = scopes[model::index(*s)].parent) {
    const auto found = scopes[model::index(*s)].find(path.substr(0, k));
    if (found && opens_members(symbols[model::index(*found)])) body = symbols[model::index(*found)].body;
  }
  if (!body) return written;
  while (k != std::string_view::npos) {
    path = path.substr(k + 2);
    k = path.find("::");
    const auto found = scopes[model::index(*body)].find(path.substr(0, k));
    if (!found || !opens_members(symbols[model::index(*found)])) return written;
    body = symbols[model::index(*found)].body;
  }
  return *body;
}

void Binder::bind_out_of_body(const Deferred& entry) {
  const ast::item::Subroutine& d = *entry.decl;
  const TextRange nr = d.name_range;
  const TextRange range = entry.range;
  // The class name written directly before `::name`.
  const std::string_view cls = last_segment(*d.scope);
  const std::uint32_t q = nr.start < 2 ? 0 : nr.start - 2;
  const std::uint32_t p = q < cls.size() ? 0 : q - static_cast<std::uint32_t>(cls.size());
  if (q <= text_.size() && p != q && text_is({p, q}, cls))
    use_name(entry.scope, cls, {p, q}, target::PathHead{});

  const ScopeId target_scope = method_target(*d.scope, entry.scope);
  const auto symbol =
      declare(target_scope, d.name, entry.task ? SymbolKind::Task : SymbolKind::Function, nr, range);
  const ScopeId body =
      new_scope(entry.task ? model::ScopeKind::Task : model::ScopeKind::Function, target_scope, range);
  if (symbol) {
    link(symbol, body);
  } else {
    // Normally the prototype in the class: it owns this scope too, while its
    // own body stays the prototype's.
    const auto prototype = scopes[model::index(target_scope)].find(d.name);
    scopes[model::index(body)].owner = prototype;
    if (prototype) restate_arguments(*prototype, d.ports, body);
  }
  if (d.return_type != nullptr) {
    bind_data_type(*d.return_type, range.start, std::max(nr.start, range.start), body);
  }
  bind_tf_args(d.ports, body);
  for (const ast::Stmt& s : d.body) bind_stmt(&s, body);
  use_end_label(entry.scope, body, d.end_label, d.end_label_range);
}

// An argument the prototype declares is one with it: a rename or a named
// argument of a call reaches prototype and definition alike. Each restated
// name then reads as a repeated declaration, a use of the prototype's.
void Binder::restate_arguments(SymbolId prototype, ast::List<ast::TfArg> ports, ScopeId body) {
  const model::Symbol& p = symbol_at(prototype);
  if ((p.kind != SymbolKind::Function && p.kind != SymbolKind::Task) || !p.body) return;
  const model::Scope& declared = scopes[model::index(*p.body)];
  for (const ast::TfArg& a : ports) {
    const auto argument = declared.find(a.name);
    if (argument && symbol_at(*argument).kind == SymbolKind::Argument)
      scopes[model::index(body)].names.insert(a.name, *argument);
  }
}

void Binder::bind_let(const ast::item::LetDecl& l, TextRange range, ScopeId scope) {
  const auto symbol = declare(scope, l.name, SymbolKind::Function, l.name_range, range);
  const ScopeId body = new_scope(model::ScopeKind::Function, scope, range);
  link(symbol, body);
  bind_tf_args(l.ports, body);
  bind_expr(l.expr, body);
}

}  // namespace vlog_semantic::bind
