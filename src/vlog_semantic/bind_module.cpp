// Binding of modules and interfaces, their ports, instantiations, gates and
// bind directives.

#include <algorithm>

#include "support/overloaded.h"
#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

// Gives each module a symbol in the surrounding scope and a body scope holding its parameters,
// ports and items, and records how instantiations refer to other modules. Port and parameter names
// in a connection are recorded as uses tagged with the module's name, while the connected values
// are bound in the scope where the instance stands. Bind directives take the same route later,
// with the target module's body as that scope. Module name ranges pass through checked_range,
// which keeps a range only if the text there is the name, and otherwise shrinks it to an empty one
// at its start.
TextRange Binder::checked_range(TextRange r, std::string_view name) const {
  return text_is(r, name) ? r : TextRange{r.start, r.start};
}

void Binder::bind_module(const ast::item::Module& m, TextRange range, ScopeId scope) {
  const auto symbol = declare(scope, m.name, SymbolKind::Module, m.name_range, range);
  // Scopes are held by id, not by reference, because binding the body grows `scopes` and may move
  // its elements.
  const ScopeId body = new_scope(model::ScopeKind::Module, scope, range);
  link(symbol, body);
  // Header imports go into the module's own scope, so `module m import p::*;` brings nothing into
  // the scope around it.
  for (const ast::HeaderImport& import : m.imports) {
    for (const ast::ImportPath& p : import.paths) bind_import_path(p, body);
  }
  bind_param_ports(m.params, body);
  bind_ports(m.ports, body);
  // Parameters and ports must be declared by now: bind_in_parts copies this scope as it stands and
  // numbers new symbols from the current count.
  bind_body(m.items, body);
  use_end_label(scope, body, m.end_label, m.end_label_range);
}

void Binder::bind_ports(const ast::PortList& ports, ScopeId body) {
  namespace pl = ast::port_list;
  std::visit(support::overloaded{
                 [&](const pl::Ansi& a) {
                   for (const ast::AnsiPort& p : a.ports) {
                     // The type is looked for between the port's start and its name: 40 to 52 for
                     // a port at 40 named at 52. The max keeps the end from falling before the
                     // start.
                     const auto type_use = bind_data_type(p.data_type, p.range.start,
                                                          std::max(p.name_range.start, p.range.start), body);
                     note_type(declare(body, p.name, SymbolKind::Port, p.name_range, p.range), type_use);
                     bind_dims(p.dims, body);
                     bind_expr(p.default_value, body);
                   }
                 },
                 [&](const pl::NonAnsi& n) {
                   // The header gives only names here; directions and types come from the PortDecl
                   // items of the body.
                   for (const ast::NonAnsiPort& p : n.ports)
                     declare(body, p.name, SymbolKind::Port, p.range, p.range);
                 },
                 [](const pl::Absent&) {},
                 [](const pl::Empty&) {},
             },
             ports);
}

// A named connection or parameter value names a member of the instantiated
// module; a positional one (empty name) records only its value.
void Binder::bind_connection(const ast::Connection& c, std::string_view module, ScopeId scope) {
  // `.*` names no single port, so there is nothing to record.
  if (c.name == "*") return;
  // In `.clk(sys_clk)`, `clk` is looked for in `module` and `sys_clk` in `scope`.
  use_name(scope, c.name, c.name_range, target::Port{module});
  bind_expr(c.value, scope);
}

void Binder::bind_instantiation(const ast::Instantiation& inst, ScopeId scope) {
  // Taken right before the module name is used, so that its use can be told apart: with 7 uses
  // pending, one recorded next has index 7.
  const std::size_t before = pending.size();
  use_name(scope, inst.module, checked_range(inst.module_range, inst.module), target::ModuleName{});
  const std::optional<std::uint32_t> module_use = recorded_since(before);
  if (inst.params) {
    // Parameter values belong to the whole statement and are bound once, however many instances
    // follow.
    for (const ast::Connection& c : *inst.params) bind_connection(c, inst.module, scope);
  }
  for (const ast::Instance& instance : inst.instances) {
    note_type(declare(scope, instance.name, SymbolKind::Instance, instance.name_range, instance.range),
              module_use);
    bind_dims(instance.dims, scope);
    std::visit(support::overloaded{
                   [&](const ast::connections::Named& n) {
                     for (const ast::Connection& c : n.entries) bind_connection(c, inst.module, scope);
                   },
                   [&](const ast::connections::Ordered& o) {
                     for (const ast::OrderedConn& c : o.entries) bind_expr(c.expr, scope);
                   },
               },
               instance.connections);
  }
}

void Binder::bind_gates(const ast::item::GateInstantiation& gates, ScopeId scope) {
  bind_expr(gates.delay, scope);
  for (const ast::GateInstance& g : gates.instances) {
    // A gate may go unnamed, as in `and (y, a, b);`: it declares nothing, but its terminals are
    // still bound.
    if (g.name && g.name_range) declare(scope, *g.name, SymbolKind::Instance, *g.name_range, g.range);
    bind_expr_items(g.terminals, scope);
  }
}

// The connections of a bind directive whose target is a module of this file
// are bound in that module, where they stand once bound; its port names name
// ports of the bound unit. Its instance names are no names of the file.
void Binder::bind_bind(const DeferredBind& entry) {
  const ast::item::Bind& b = *entry.decl;
  const ast::Instantiation& inst = b.instantiation;
  use_name(entry.scope, inst.module, checked_range(inst.module_range, inst.module), target::ModuleName{});
  std::optional<ScopeId> target_body;
  // Only the root scope is searched. If the name is missing there or is no module, the connections
  // stay unbound and only the names of the target and the bound unit are used.
  if (const auto found = scopes[model::index(model::kRootScope)].find(b.target)) {
    const model::Symbol& sym = symbols[model::index(*found)];
    if (sym.kind == SymbolKind::Module) target_body = sym.body;
  }
  if (!target_body) return;
  // For `bind dut chk c(.clk(clk));` the first `clk` is a port of `chk`, the second a name seen
  // from the body of `dut`.
  const auto connect = [&](const ast::Connection& c) { bind_connection(c, inst.module, *target_body); };
  if (inst.params) {
    for (const ast::Connection& c : *inst.params) connect(c);
  }
  for (const ast::Instance& instance : inst.instances) {
    bind_dims(instance.dims, *target_body);
    std::visit(support::overloaded{
                   [&](const ast::connections::Named& n) {
                     for (const ast::Connection& c : n.entries) connect(c);
                   },
                   [&](const ast::connections::Ordered& o) {
                     for (const ast::OrderedConn& c : o.entries) bind_expr(c.expr, *target_body);
                   },
               },
               instance.connections);
  }
}

}  // namespace vlog_semantic::bind
