// Binding of the items that name signals of an interface or module without
// declaring them: modports and clocking blocks.

#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

// `modport mp(input valid, import f)`: each name is a signal, subroutine or
// clocking block of the interface.
void Binder::bind_modport(const ast::item::Modport& m, ScopeId scope) {
  for (const ast::ModportDecl& decl : m.decls) {
    for (const ast::ModportPort& port : decl.ports) {
      for (const ast::Name& name : port.names)
        use_if_attributed(scope, name.text, name.range, target::Plain{});
    }
  }
}

// `clocking cb @(posedge clk); input data; endclocking`: the event and the
// signals sampled or driven are the enclosing scope's.
void Binder::bind_clocking(const ast::item::Clocking& c, ScopeId scope) {
  if (c.event != nullptr) bind_timing(ast::timing::Event{*c.event}, scope);
  for (const ast::ClockingItem& item : c.items) {
    if (const auto* signals = std::get_if<ast::clocking_item::Signals>(&item.kind)) {
      for (const ast::Name& name : signals->names)
        use_if_attributed(scope, name.text, name.range, target::Plain{});
    }
  }
}

}  // namespace vlog_semantic::bind
