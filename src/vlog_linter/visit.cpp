/*
 * Walks the syntax tree depth first and hands nodes to the caller's visitor, parents before
 * children. Two recursions do the work: `items` and `children` call each other to descend through
 * item lists, and `walk_stmts` re-enters itself, mostly through small helpers, to descend through
 * statements. The walks over procedural statements and parameter ports sit on top of the item walk
 * and pick the kinds they need at each item. Visitors return nothing, so they have no way to end a
 * walk early or skip a subtree.
 */
#include "vlog_linter/visit.h"

#include "support/overloaded.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_linter::visit {

namespace {

void gen_if(const ast::GenIf& g, ItemVisitor visitor) {
  ast::for_each_branch(g, [&](const ast::GenBlock& block) { items(block.items, visitor); });
}

// The item lists directly inside `item`, walked in order.
void children(const ast::Item& item, ItemVisitor visitor) {
  // At most one branch runs, and a kind not listed here is treated as a leaf. A new kind that
  // holds items needs a branch, or every walk built on `items` will silently pass over its
  // contents.
  if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
    items(m->items, visitor);
  } else if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
    items(p->items, visitor);
  } else if (const auto* g = std::get_if<ast::item::Generate>(&item.kind)) {
    items(g->items, visitor);
  } else if (const auto* gi = ast::get_if<ast::item::GenIf>(item.kind)) {
    gen_if(gi->gen_if, visitor);
  } else if (const auto* gf = ast::get_if<ast::item::GenFor>(item.kind)) {
    items(gf->body.items, visitor);
  } else if (const auto* gc = std::get_if<ast::item::GenCase>(&item.kind)) {
    // No condition is evaluated, so the bodies of all entries are walked, not just the one an
    // elaborated design would select.
    for (const auto& entry : gc->items) items(entry.body.items, visitor);
  } else if (const auto* c = ast::get_if<ast::item::Class>(item.kind)) {
    items(c->items, visitor);
  }
}

// Accepts null so that callers can pass optional children, such as the statement of a `wait` or
// the fail branch of an assertion, without testing them first.
void walk(const ast::Stmt* stmt, StmtVisitor visitor) {
  if (stmt != nullptr) walk_stmts(*stmt, visitor);
}

void case_items(ast::List<ast::CaseItem> entries, StmtVisitor visitor) {
  for (const auto& entry : entries) walk(entry.body, visitor);
}

void subroutine_body(const ast::item::Subroutine& sub, StmtVisitor visitor) {
  for (const auto& stmt : sub.body) walk_stmts(stmt, visitor);
}

}  // namespace

void items(ast::List<ast::Item> list, ItemVisitor visitor) {
  for (const auto& item : list) {
    visitor(item);
    children(item, visitor);
  }
}

void walk_stmts(const ast::Stmt& stmt, StmtVisitor visitor) {
  visitor(stmt);
  namespace s = ast::stmt;
  // The generic handler at the end makes every other kind a leaf. It also accepts kinds added
  // later, so the compiler won't report a new kind with child statements that lacks its own
  // handler; the walk would just not enter it.
  ast::visit(support::overloaded{
                 [&](const s::Block& b) {
                   for (const auto& inner : b.stmts) walk_stmts(inner, visitor);
                 },
                 [&](const s::Fork& f) {
                   for (const auto& inner : f.stmts) walk_stmts(inner, visitor);
                 },
                 [&](const s::If& first) {
                   // The head `if` was already visited on entry, so a link is visited here only
                   // when it comes with a statement of its own. The closing `else` is an ordinary
                   // statement and goes through `walk_stmts`, which visits it and its contents.
                   // For `if (a) x; else if (b) y; else z;` the order is outer if, x, inner if, y,
                   // z.
                   ast::for_each_if_link(
                       first,
                       [&](const ast::Stmt* link, const s::If& i) {
                         if (link != nullptr) visitor(*link);
                         walk(i.then_stmt, visitor);
                       },
                       [&](const ast::Stmt& last) { walk_stmts(last, visitor); });
                 },
                 [&](const s::Case& c) { case_items(c.items, visitor); },
                 [&](const s::RandCase& c) { case_items(c.items, visitor); },
                 [&](const s::For& f) { walk(f.body, visitor); },
                 [&](const s::While& w) { walk(w.body, visitor); },
                 [&](const s::DoWhile& d) { walk(d.body, visitor); },
                 [&](const s::Repeat& r) { walk(r.body, visitor); },
                 [&](const s::Forever& f) { walk(f.body, visitor); },
                 [&](const s::Foreach& f) { walk(f.body, visitor); },
                 [&](const s::Labeled& l) { walk(l.stmt, visitor); },
                 [&](const s::Timed& t) { walk(t.stmt, visitor); },
                 [&](const s::Wait& w) { walk(w.stmt, visitor); },
                 [&](const s::ImmediateAssertion& a) {
                   walk(a.pass, visitor);
                   walk(a.fail, visitor);
                 },
                 [](const auto&) {},
             },
             stmt.kind);
}

void walk_all_stmts(ast::List<ast::Item> list, StmtVisitor visitor) {
  items(list, [&](const ast::Item& item) {
    if (const auto* a = std::get_if<ast::item::Always>(&item.kind)) {
      walk(a->stmt, visitor);
    } else if (const auto* i = std::get_if<ast::item::Initial>(&item.kind)) {
      walk(i->stmt, visitor);
    } else if (const auto* f = std::get_if<ast::item::Final>(&item.kind)) {
      walk(f->stmt, visitor);
    } else if (const auto* fn = ast::get_if<ast::item::Function>(item.kind)) {
      subroutine_body(fn->sub, visitor);
    } else if (const auto* t = ast::get_if<ast::item::Task>(item.kind)) {
      subroutine_body(t->sub, visitor);
    }
  });
}

void walk_param_ports(ast::List<ast::Item> list, ParamPortVisitor visitor) {
  items(list, [&](const ast::Item& item) {
    // Null means the item is neither a module nor a class; a non-null pointer to an empty optional
    // means its header has no parameter port list. The pointer has to be tested first, because the
    // second test dereferences it.
    const std::optional<ast::List<ast::ParamPort>>* params = nullptr;
    if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) params = &m->params;
    if (const auto* c = ast::get_if<ast::item::Class>(item.kind)) params = &c->params;
    if (params == nullptr || !*params) return;
    for (const auto& port : **params) visitor(port);
  });
}

}  // namespace vlog_linter::visit
