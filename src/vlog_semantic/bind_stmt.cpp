// Binding of procedural statements: the few names they declare (blocks,
// labels, loop variables, local data) and the many they use.

#include <algorithm>

#include "support/overloaded.h"
#include "vlog_parser/tree/chain.h"
#include "vlog_semantic/bind.h"
#include "vlog_semantic/scan.h"

namespace vlog_semantic::bind {

namespace {

// The kind is chosen once per declaration and covers all its declarators: a declaration with a net
// type makes nets, one without makes variables.
SymbolKind data_kind(const ast::DataDecl& d) { return d.net_type ? SymbolKind::Net : SymbolKind::Variable; }

// The name that a `foreach` array written as a name, a member or a scoped
// name ends in (`kids`, `t.kids`, `p::kids`); empty for any other form.
std::string_view last_name(const ast::Expr* e) {
  if (e == nullptr) return {};
  if (const auto* ident = std::get_if<ast::expr::Ident>(&e->kind)) return ident->text;
  if (const auto* member = ast::get_if<ast::expr::Member>(e->kind)) return member->name;
  if (const auto* scoped = ast::get_if<ast::expr::Scoped>(e->kind)) return scoped->name;
  return {};
}

}  // namespace

// The scope passed in is the loop's inner one, so the `i` of a step such as `i += 1` can reach a
// variable declared in the loop header. Both sides of an assignment go through bind_expr, which
// makes the assigned name a use like the names it reads.
void Binder::bind_for_step(const ast::ForStep& step, ScopeId scope) {
  std::visit(support::overloaded{
                 [&](const ast::for_step::Assign& a) {
                   bind_expr(a.assign.lhs, scope);
                   bind_expr(a.assign.rhs, scope);
                 },
                 [&](const ast::for_step::Expr& e) { bind_expr(e.expr, scope); },
             },
             step);
}

// A loop variable declared with a type lives in the loop's own scope, while
// its type is looked up where the loop stands.
void Binder::bind_for(const ast::stmt::For& loop, TextRange range, ScopeId scope) {
  // The scope is opened even when the header declares nothing, and it spans the whole statement.
  // Condition, steps and body are bound in it.
  const ScopeId inner = new_scope(model::ScopeKind::Block, scope, range);
  for (const ast::ForInit& init : loop.init) {
    const auto* ident =
        init.assign.lhs != nullptr ? std::get_if<ast::expr::Ident>(&init.assign.lhs->kind) : nullptr;
    // Three cases meet here. A typed init with a plain name declares a loop variable; an untyped
    // one assigns to an existing name, which is a use; a typed one whose left side is null or no
    // plain name matches neither branch, and just its right side is bound.
    if (init.data_type && ident != nullptr) {
      const TextRange r = init.assign.lhs->range;
      // The text given for the type runs from the start of the loop to the variable's name. The
      // max keeps that end from falling before its start when the name's position lies earlier.
      bind_data_type(*init.data_type, range.start, std::max(r.start, range.start), scope);
      declare(inner, ident->text, SymbolKind::Variable, r, r);
    } else if (!init.data_type) {
      bind_expr(init.assign.lhs, inner);
    }
    // Bound in the inner scope, so that in `for (int i = 0, j = i; ...)` the `i` on the right can
    // reach the loop's own variable.
    bind_expr(init.assign.rhs, inner);
  }
  bind_expr(loop.cond, inner);
  for (const ast::ForStep& step : loop.step) bind_for_step(step, inner);
  bind_stmt(loop.body, inner);
}

// The tree keeps a disable target without its position: it is searched after
// the `disable` keyword.
void Binder::bind_disable(std::string_view target_name, TextRange range, ScopeId scope) {
  // Both ends are cut to the text, so the scanner never gets a start past its end. With a text of
  // 100 characters, a range of 90 to 120 becomes 90 to 100, and one of 110 to 120 becomes the
  // empty 100 to 100.
  const std::uint32_t end = std::min<std::uint32_t>(range.end, static_cast<std::uint32_t>(text_.size()));
  scan::NameScanner scanner(text_, std::min(range.start, end), end);
  // The fallback position is an empty range at the start of the statement. It stands when the
  // keyword or the name is not found, and the use is recorded either way.
  TextRange at{range.start, range.start};
  if (scanner.find("disable")) {
    if (auto found = scanner.find(target_name)) at = *found;
  }
  use_name(scope, target_name, at, target::Plain{});
}

// Calls itself for nested statements, handing down the scope their names belong to. A null
// statement is accepted and does nothing, so callers pass optional parts, such as a missing body,
// without a test.
void Binder::bind_stmt(const ast::Stmt* stmt, ScopeId scope) {
  if (stmt == nullptr) return;
  const TextRange s = stmt->range;
  namespace st = ast::stmt;
  // Shared by begin and fork blocks. The label is declared in the surrounding scope, where
  // statements outside the block can find it, while the contents go into the new scope. Without a
  // label the scope gets no symbol.
  auto block = [&](const auto& b) {
    ScopeId inner;
    if (b.label && b.label_range) {
      const auto symbol = declare(scope, *b.label, SymbolKind::Block, *b.label_range, s);
      inner = new_scope(model::ScopeKind::Block, scope, s);
      link(symbol, inner);
    } else {
      inner = new_scope(model::ScopeKind::Block, scope, s);
    }
    for (const ast::Stmt& child : b.stmts) bind_stmt(&child, inner);
    use_end_label(scope, inner, b.end_label, b.end_label_range);
  };
  // Items open no scope of their own: labels and bodies are bound in the scope around the case.
  auto case_items = [&](ast::List<ast::CaseItem> items) {
    for (const ast::CaseItem& item : items) {
      bind_expr_items(item.labels, scope);
      bind_stmt(item.body, scope);
    }
  };
  ast::visit(support::overloaded{
                 [&](const st::Block& b) { block(b); },
                 [&](const st::Fork& b) { block(b); },
                 [&](const st::If& first) {
                   // An `else if` chain is handled link by link in this one call; bind_stmt runs
                   // for the branches and for a final plain `else`, not for each further `if`.
                   ast::for_each_if_link(
                       first,
                       [&](const ast::Stmt*, const st::If& n) {
                         bind_expr(n.cond, scope);
                         bind_stmt(n.then_stmt, scope);
                       },
                       [&](const ast::Stmt& last) { bind_stmt(&last, scope); });
                 },
                 [&](const st::Case& n) {
                   bind_expr(n.subject, scope);
                   case_items(n.items);
                 },
                 [&](const st::RandCase& n) { case_items(n.items); },
                 [&](const st::For& n) { bind_for(n, s, scope); },
                 [&](const st::While& n) {
                   bind_expr(n.cond, scope);
                   bind_stmt(n.body, scope);
                 },
                 [&](const st::DoWhile& n) {
                   // Bound in the surrounding scope, since names declared inside the body's block
                   // do not reach the condition.
                   bind_expr(n.cond, scope);
                   bind_stmt(n.body, scope);
                 },
                 [&](const st::Repeat& n) {
                   bind_expr(n.count, scope);
                   bind_stmt(n.body, scope);
                 },
                 [&](const st::Forever& n) { bind_stmt(n.body, scope); },
                 [&](const st::Foreach& n) {
                   const ScopeId inner = new_scope(model::ScopeKind::Block, scope, s);
                   // Marks the end of the pending uses, so that the use recorded for the array
                   // expression can be told from earlier ones.
                   const std::size_t before = pending.size();
                   bind_expr(n.array, scope);
                   // Each variable is a key of the array its name names.
                   std::optional<std::uint32_t> array = recorded_since(before);
                   // The use counts as the array when it carries the name the expression ends in.
                   // For `t.kids` that must be `kids`; a use of `t` is dropped, as is any form
                   // without a last name, and the variables then get no keyed entry.
                   if (array && (last_name(n.array).empty() || pending[*array].name != last_name(n.array)))
                     array.reset();
                   std::uint32_t position = 0;
                   for (const ast::Name& v : n.vars) {
                     const auto key = declare(inner, v.text, SymbolKind::Variable, v.range, v.range);
                     // In `foreach (m[i, j])`, `i` is keyed at position 0 and `j` at 1. The
                     // position advances even when declare gives no symbol, so later variables
                     // keep their own dimension.
                     if (key && array) keyed.push_back(Keyed{*key, *array, position, true});
                     ++position;
                   }
                   bind_stmt(n.body, inner);
                 },
                 [&](const st::Import& n) {
                   for (const ast::ImportPath& p : n.paths) bind_import_path(p, scope);
                 },
                 [&](const st::Labeled& n) {
                   // Unlike a labelled block, the label gets no scope linked to it; the statement
                   // stays in the surrounding one.
                   declare(scope, n.label.text, SymbolKind::Block, n.label.range, s);
                   bind_stmt(n.stmt, scope);
                 },
                 [&](const st::Assign& n) {
                   bind_expr(n.lhs, scope);
                   if (n.timing) bind_timing(*n.timing, scope);
                   bind_expr(n.rhs, scope);
                 },
                 [&](const st::ProcContAssign& n) {
                   bind_expr(n.lhs, scope);
                   bind_expr(n.rhs, scope);
                 },
                 [&](const st::Timed& n) {
                   bind_timing(n.control, scope);
                   bind_stmt(n.stmt, scope);
                 },
                 [&](const st::Wait& n) {
                   bind_expr(n.cond, scope);
                   bind_stmt(n.stmt, scope);
                 },
                 [&](const st::ExprStmt& n) { bind_expr(n.expr, scope); },
                 [&](const st::Trigger& n) { bind_expr(n.expr, scope); },
                 [&](const st::DataDecl& n) {
                   bind_expr(n.decl.delay, scope);
                   bind_declarators(n.decl.declarators, data_kind(n.decl), n.decl.data_type, s, scope);
                 },
                 [&](const st::ParamDecl& n) {
                   bind_declarators(n.decl.declarators, SymbolKind::Parameter, n.decl.data_type, s, scope);
                 },
                 [&](const st::PortDecl& n) {
                   // Subroutine bodies are bound directly in their Function or Task scope, so
                   // `input x;` at the top of a task body makes an argument. In a scope of another
                   // kind it makes a port.
                   const auto kind = scopes[model::index(scope)].kind;
                   const bool arg = kind == model::ScopeKind::Function || kind == model::ScopeKind::Task;
                   bind_declarators(n.decl.declarators, arg ? SymbolKind::Argument : SymbolKind::Port,
                                    n.decl.data_type, s, scope);
                 },
                 [&](const st::Return& n) { bind_expr(n.value, scope); },
                 [&](const st::Disable& n) { bind_disable(n.target, s, scope); },
                 [&](const st::ImmediateAssertion& n) {
                   bind_expr(n.cond, scope);
                   bind_stmt(n.pass, scope);
                   bind_stmt(n.fail, scope);
                 },
                 [](const st::WaitFork&) {},
                 [](const st::Break&) {},
                 [](const st::Continue&) {},
                 [](const st::Directive&) {},
                 [](const st::MacroCall&) {},
                 [&](const st::ConcurrentAssertion& n) { bind_raw_text(n.text, scope); },
                 [&](const st::Unparsed& n) { bind_raw_text(n.text, scope); },
                 [](const st::Null&) {},
             },
             stmt->kind);
}

}  // namespace vlog_semantic::bind
