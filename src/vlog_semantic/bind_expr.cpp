// Recording the names used in one expression tree.

#include "support/overloaded.h"
#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

namespace {

// The last `length` bytes of `r`, the start clamped at 0: where a member name
// written at the end of an expression stands.
TextRange tail(TextRange r, std::size_t length) {
  const std::uint32_t n = static_cast<std::uint32_t>(length);
  return {r.end >= n ? r.end - n : 0, r.end};
}

const ast::expr::Ident* as_ident(const ast::Expr* e) { return std::get_if<ast::expr::Ident>(&e->kind); }

}  // namespace

void Binder::bind_expr_items(ast::List<ast::ExprItem> items, ScopeId scope) {
  for (const ast::ExprItem& item : items) bind_expr(item.expr, scope);
}

// `base.name` and `base::name`: `this.` and `super.` name class members, an
// identifier before `::` names a package, class or type; a member after any
// other base is left to the base's type, which the file does not model.
void Binder::bind_member_use(const ast::Expr* base, std::string_view name, TextRange range, ScopeId scope,
                             bool scoped) {
  const ast::expr::Ident* ident = as_ident(base);
  if (ident == nullptr) {
    bind_expr(base, scope);
    return;
  }
  if (scoped) {
    use_name(scope, ident->text, base->range, target::PathHead{});
    use_member(scope, name, tail(range, name.size()), target::Scoped{ident->text});
  } else if (ident->text == "this") {
    use_member(scope, name, tail(range, name.size()), target::ThisMember{});
  } else if (ident->text == "super") {
    use_member(scope, name, tail(range, name.size()), target::SuperMember{});
  } else {
    use_name(scope, ident->text, base->range, target::Plain{});
  }
}

void Binder::bind_expr(const ast::Expr* expr, ScopeId scope) {
  if (expr == nullptr) return;
  const TextRange e = expr->range;
  namespace x = ast::expr;
  ast::visit(support::overloaded{
                 [&](const x::Ident& n) { use_name(scope, n.text, e, target::Plain{}); },
                 [](const x::Number&) {},
                 [](const x::StringLit&) {},
                 [](const x::Empty&) {},
                 [&](const x::Unary& n) { bind_expr(n.operand, scope); },
                 [&](const x::PostIncDec& n) { bind_expr(n.operand, scope); },
                 [&](const x::InsideMacro& n) { bind_expr(n.expr, scope); },
                 [&](const x::Binary& n) {
                   bind_expr(n.lhs, scope);
                   bind_expr(n.rhs, scope);
                 },
                 [&](const x::Ternary& n) {
                   bind_expr(n.cond, scope);
                   bind_expr(n.then_expr, scope);
                   bind_expr(n.else_expr, scope);
                 },
                 [&](const x::MinTypMax& n) {
                   bind_expr(n.min, scope);
                   bind_expr(n.typ, scope);
                   bind_expr(n.max, scope);
                 },
                 [&](const x::Call& n) {
                   bind_expr(n.callee, scope);
                   bind_expr_items(n.args, scope);
                 },
                 [&](const x::New& n) { bind_expr(n.source, scope); },
                 [&](const x::Index& n) {
                   bind_expr(n.base, scope);
                   bind_expr(n.index, scope);
                 },
                 [&](const x::PartSelect& n) {
                   bind_expr(n.base, scope);
                   bind_expr(n.left, scope);
                   bind_expr(n.right, scope);
                 },
                 [&](const x::Member& n) { bind_member_use(n.base, n.name, e, scope, false); },
                 [&](const x::Scoped& n) { bind_member_use(n.base, n.name, e, scope, true); },
                 [&](const x::Parameterized& n) { bind_expr(n.base, scope); },
                 [&](const x::WithBlock& n) { bind_expr(n.base, scope); },
                 [&](const x::WithExpr& n) {
                   bind_expr(n.base, scope);
                   bind_expr(n.arg, scope);
                 },
                 [&](const x::Concat& n) { bind_expr_items(n.items, scope); },
                 [&](const x::Replication& n) {
                   bind_expr(n.count, scope);
                   bind_expr_items(n.items, scope);
                 },
                 [&](const x::AssignPatternRepl& n) {
                   bind_expr(n.count, scope);
                   bind_expr_items(n.items, scope);
                 },
                 [&](const x::StreamConcat& n) {
                   bind_expr(n.slice, scope);
                   bind_expr_items(n.items, scope);
                 },
                 [&](const x::Paren& n) { bind_expr(n.inner, scope); },
                 [&](const x::NamedArg& n) { bind_expr(n.value, scope); },
                 [&](const x::Cast& n) { bind_expr(n.operand, scope); },
                 [&](const x::AssignPattern& n) {
                   for (const ast::PatternItem& item : n.items) {
                     bind_expr(item.key, scope);
                     bind_expr(item.value, scope);
                   }
                 },
                 [&](const x::Inside& n) {
                   bind_expr(n.expr, scope);
                   bind_expr_items(n.set, scope);
                 },
                 [&](const x::ValueRange& n) {
                   bind_expr(n.lo, scope);
                   bind_expr(n.hi, scope);
                 },
                 [&](const x::Type& n) {
                   if (n.type != nullptr) bind_data_type(*n.type, e.start, e.end, scope);
                 },
             },
             expr->kind);
}

}  // namespace vlog_semantic::bind
