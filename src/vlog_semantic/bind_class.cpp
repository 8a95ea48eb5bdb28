// Binding of packages and classes.

#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

void Binder::bind_package(const ast::item::Package& p, TextRange range, ScopeId scope) {
  const auto symbol = declare(scope, p.name, SymbolKind::Package, p.name_range, range);
  const ScopeId body = new_scope(model::ScopeKind::Package, scope, range);
  link(symbol, body);
  bind_body(p.items, body);
  use_end_label(scope, body, p.end_label, p.end_label_range);
}

// The base and implemented names are uses where the class is declared; the
// base's named parameters are members of its last name, used in the class.
void Binder::bind_class(const ast::item::Class& c, TextRange range, ScopeId scope) {
  const auto symbol = declare(scope, c.name, SymbolKind::Class, c.name_range, range);
  const ScopeId body = new_scope(model::ScopeKind::Class, scope, range);
  link(symbol, body);
  bind_param_ports(c.params, body);
  if (c.extends != nullptr) {
    const ast::ClassExtends& ext = *c.extends;
    scopes[model::index(body)].base = std::string(ext.base);
    use_scoped_unit(scope, ext.base, ext.base_range);
    const std::size_t k = ext.base.rfind("::");
    const std::string_view last = k == std::string_view::npos ? ext.base : ext.base.substr(k + 2);
    if (ext.params) {
      for (const ast::Connection& p : *ext.params) {
        if (p.name == "*") continue;
        use_name(body, p.name, p.name_range, target::Scoped{last});
        bind_expr(p.value, body);
      }
    }
  }
  for (const ast::Name& n : c.implements) use_scoped_unit(scope, n.text, n.range);
  bind_items(c.items, body);
  if (c.end_label) use_end_label(scope, body, c.end_label->text, c.end_label->range);
}

}  // namespace vlog_semantic::bind
