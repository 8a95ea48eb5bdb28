// Recording the names used in one expression tree.

#include <vector>

#include "support/overloaded.h"
#include "vlog_parser/tree/chain.h"
#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

namespace {

// The last `length` bytes of `r`, the start clamped at 0: where a member name
// written at the end of an expression stands.
TextRange tail(TextRange r, std::size_t length) {
  const std::uint32_t n = static_cast<std::uint32_t>(length);
  return {r.end >= n ? r.end - n : 0, r.end};
}

const ast::expr::Ident* as_ident(const ast::Expr* e) { return ast::get_if<ast::expr::Ident>(e->kind); }

// `this` or `super`, whose members are class members.
bool is_self(const ast::Expr* e) {
  const ast::expr::Ident* ident = e != nullptr ? as_ident(e) : nullptr;
  return ident != nullptr && (ident->text == "this" || ident->text == "super");
}

// An expression whose last recorded use names what it denotes: a name,
// `this.x`, `super.x` or `p::x`.
bool names_one_thing(const ast::Expr& e) {
  if (std::holds_alternative<ast::expr::Ident>(e.kind)) return true;
  if (const auto* m = ast::get_if<ast::expr::Member>(e.kind)) return is_self(m->base);
  if (const auto* s = ast::get_if<ast::expr::Scoped>(e.kind)) return as_ident(s->base) != nullptr;
  return false;
}

}  // namespace

void Binder::bind_expr_items(ast::List<ast::ExprItem> items, ScopeId scope) {
  for (const ast::ExprItem& item : items) bind_expr(item.expr, scope);
}

// `this.name`, `super.name` and `base::name`: `this.` and `super.` name
// class members, an identifier before `::` names a package, class or type.
void Binder::bind_member_use(const ast::Expr* base, std::string_view name, TextRange range, ScopeId scope,
                             bool scoped) {
  const ast::expr::Ident* ident = as_ident(base);
  if (ident == nullptr) {
    bind_expr(base, scope);
    // `p::c::s`: the name after a class written with its package, which
    // the index finds among that class's members.
    const auto* inner = scoped ? ast::get_if<ast::expr::Scoped>(base->kind) : nullptr;
    if (inner != nullptr && as_ident(inner->base) != nullptr && base->range.end <= text_.size()) {
      const std::string_view written = text_.substr(base->range.start, base->range.end - base->range.start);
      if (written.find_first_of(" \t\r\n/`") == std::string_view::npos)
        use_member(scope, name, tail(range, name.size()), target::Scoped{written});
    }
    return;
  }
  if (scoped) {
    use_name(scope, ident->text, base->range, target::PathHead{});
    use_member(scope, name, tail(range, name.size()), target::Scoped{ident->text});
  } else if (ident->text == "this") {
    use_member(scope, name, tail(range, name.size()), target::ThisMember{});
  } else if (ident->text == "super") {
    use_member(scope, name, tail(range, name.size()), target::SuperMember{});
  }
}

// A name, `this.x`, `p::x`, or a chain of members and selects after one
// (`u_a.data`, `g[3].t`, `s.a.b`): each member is recorded as a member of
// what is before it, kept where it resolves. The chain is walked from its
// innermost base outward without recursion, as it is as deep in the tree as
// it is long.
std::optional<std::uint32_t> Binder::bind_prefix(const ast::Expr* e, ScopeId scope) {
  std::vector<const ast::Expr*> chain;  // the members and selects around the root, innermost last
  const ast::Expr* root = e;
  while (root != nullptr) {
    const ast::Expr* inner = nullptr;
    if (const auto* index = ast::get_if<ast::expr::Index>(root->kind)) {
      inner = index->base;
    } else if (const auto* member = ast::get_if<ast::expr::Member>(root->kind);
               member && !is_self(member->base)) {
      inner = member->base;
    }
    if (inner == nullptr) break;
    chain.push_back(root);
    root = inner;
  }
  const std::size_t before = pending.size();
  std::optional<std::uint32_t> prefix;
  if (root != nullptr) {
    bind_expr(root, scope);
    if (names_one_thing(*root)) prefix = recorded_since(before);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (const auto* index = ast::get_if<ast::expr::Index>((*it)->kind)) {
      bind_expr(index->index, scope);
      continue;
    }
    const auto& member = *ast::get_if<ast::expr::Member>((*it)->kind);
    const TextRange at = tail((*it)->range, member.name.size());
    if (!prefix || !text_is(at, member.name)) {
      prefix.reset();
      continue;
    }
    prefix = use_if_attributed(scope, member.name, at, target::Member{*prefix, false});
  }
  return prefix;
}

// A call's named arguments (`f(.v(3))`) name arguments of the subroutine
// called.
void Binder::bind_call(const ast::expr::Call& call, ScopeId scope) {
  const std::optional<std::uint32_t> callee = bind_prefix(call.callee, scope);
  for (const ast::ExprItem& item : call.args) {
    const auto* named = item.expr != nullptr ? ast::get_if<ast::expr::NamedArg>(item.expr->kind) : nullptr;
    if (named != nullptr && callee)
      use_if_attributed(scope, named->name, named->name_range, target::Member{*callee, true});
    bind_expr(item.expr, scope);
  }
}

// An operator chain of any length, its operands in source order, with a loop
// along its left edge.
void Binder::bind_chain(const ast::Expr& top, ScopeId scope) {
  const std::size_t base = chain_stack_.size();
  bind_expr(&ast::push_left_edge(top, chain_stack_), scope);
  while (chain_stack_.size() > base) {
    const ast::Expr* link = chain_stack_.back();
    chain_stack_.pop_back();
    bind_expr(ast::link_of(link).rhs, scope);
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
                 [&](const x::Binary&) { bind_chain(*expr, scope); },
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
                 [&](const x::Call& n) { bind_call(n, scope); },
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
                 [&](const x::Member& n) {
                   if (is_self(n.base)) {
                     bind_member_use(n.base, n.name, e, scope, false);
                   } else {
                     bind_prefix(expr, scope);
                   }
                 },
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
