// Binding of design items: the dispatch over every item kind.

#include "support/overloaded.h"
#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

// Walks a list of items in order and hands each one to the binding code for its kind, together
// with the scope it stands in. Items that hold other items open scopes of their own and come back
// through the same dispatch, so the recursion follows the nesting of the source. Bind directives
// are only half handled on the way: the target's name is used at once, while the rest waits in
// `binds`. bind_deferred finishes that work and has to run after the items are bound and any parts
// joined.
void Binder::bind_items(ast::List<ast::Item> items, ScopeId scope) {
  for (const ast::Item& item : items) bind_item(item, scope);
}

void Binder::bind_item(const ast::Item& item, ScopeId scope) {
  const TextRange r = item.range;
  namespace it = ast::item;
  // There is no catch-all lambda, so a new item kind needs a case of its own here.
  ast::visit(support::overloaded{
                 [&](const it::Module& n) { bind_module(n, r, scope); },
                 [&](const it::Package& n) { bind_package(n, r, scope); },
                 [&](const it::ElabTask& n) { bind_expr(n.call, scope); },
                 [&](const it::Import& n) {
                   for (const ast::ImportPath& p : n.paths) bind_import_path(p, scope);
                 },
                 [&](const it::Export& n) { bind_export(n.decl, scope); },
                 [&](const it::Typedef& n) { bind_typedef(n.decl, r, scope); },
                 [&](const it::ParamDecl& n) {
                   bind_declarators(n.decl.declarators, SymbolKind::Parameter, n.decl.data_type, r, scope);
                 },
                 [&](const it::DataDecl& n) {
                   bind_expr(n.decl.delay, scope);
                   // A net type decides the kind: `wire w;` declares a Net, `logic x;` a Variable.
                   const SymbolKind kind = n.decl.net_type ? SymbolKind::Net : SymbolKind::Variable;
                   bind_declarators(n.decl.declarators, kind, n.decl.data_type, r, scope);
                 },
                 [&](const it::PortDecl& n) {
                   // The same item stands for `input a;` in a module and in a subroutine, so the
                   // kind of the scope directly around it decides. A part bound by bind_in_parts
                   // starts from a copy of the shared scope, kind included, and decides alike.
                   const auto kind = scopes[model::index(scope)].kind;
                   const bool arg = kind == model::ScopeKind::Function || kind == model::ScopeKind::Task;
                   bind_declarators(n.decl.declarators, arg ? SymbolKind::Argument : SymbolKind::Port,
                                    n.decl.data_type, r, scope);
                 },
                 [&](const it::ContAssign& n) {
                   bind_expr(n.delay, scope);
                   for (const ast::AssignPair& p : n.assigns) {
                     bind_expr(p.lhs, scope);
                     bind_expr(p.rhs, scope);
                   }
                 },
                 [&](const it::Always& n) { bind_stmt(n.stmt, scope); },
                 [&](const it::Initial& n) { bind_stmt(n.stmt, scope); },
                 [&](const it::Final& n) { bind_stmt(n.stmt, scope); },
                 [&](const it::Instantiation& n) { bind_instantiation(n.inst, scope); },
                 [&](const it::GateInstantiation& n) { bind_gates(n, scope); },
                 [&](const it::Bind& n) {
                   use_name(scope, n.target, checked_range(n.target_range, n.target), target::ModuleName{});
                   // Keeps a pointer into the tree, which must therefore outlive bind_deferred.
                   // The scope is stored too, since bind_bind uses the bound unit's name there.
                   binds.push_back(DeferredBind{scope, &n});
                 },
                 [&](const it::Genvar& n) {
                   // `genvar i, j;` makes two symbols, each with its own name range but both with
                   // the range of the whole item.
                   for (const ast::Name& name : n.names)
                     declare(scope, name.text, SymbolKind::Genvar, name.range, r);
                 },
                 [&](const it::Generate& n) {
                   // The region gets a scope without a symbol: names declared inside go there, not
                   // into `scope`.
                   bind_items(n.items, new_scope(model::ScopeKind::Generate, scope, r));
                 },
                 [&](const it::GenIf& n) { bind_gen_if(n.gen_if, scope); },
                 [&](const it::GenFor& n) { bind_gen_for(n, r, scope); },
                 [&](const it::GenCase& n) { bind_gen_case(n, scope); },
                 [&](const it::Function& n) { bind_subroutine(n.sub, false, r, scope); },
                 [&](const it::Task& n) { bind_subroutine(n.sub, true, r, scope); },
                 [&](const it::LetDecl& n) { bind_let(n, r, scope); },
                 [&](const it::Class& n) { bind_class(n, r, scope); },
                 [&](const it::Defparam& n) {
                   for (const it::DefparamPair& p : n.pairs) {
                     // The target, as in `u1.W`, refers to a parameter declared elsewhere, so it
                     // is bound as an expression and declares nothing.
                     bind_expr(p.target, scope);
                     bind_expr(p.value, scope);
                   }
                 },
                 [&](const it::Modport& n) { bind_modport(n, scope); },
                 [&](const it::Clocking& n) { bind_clocking(n, scope); },
                 [&](const it::Verbatim& n) { bind_raw_text(n.text, scope); },
                 [&](const it::Unparsed& n) { bind_raw_text(n.text, scope); },
                 // Nothing in these declares or uses a name the model keeps.
                 [](const it::Directive&) {},
                 [](const it::MacroCall&) {},
                 [](const it::TimeUnit&) {},
             },
             item.kind);
}

// Index-based: binding one entry never adds another (method bodies hold
// statements only), but the list is not held by reference meanwhile.
void Binder::bind_deferred() {
  for (std::size_t i = 0; i < deferred.size(); ++i) bind_out_of_body(deferred[i]);
  // bind_bind looks its target up by name in the root scope, so waiting until now lets a directive
  // stand above the module it names.
  for (std::size_t i = 0; i < binds.size(); ++i) bind_bind(binds[i]);
}

}  // namespace vlog_semantic::bind
