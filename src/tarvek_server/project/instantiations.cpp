/*
 * Walks a syntax tree recursively, once to list module declarations and once to list
 * instantiations, each paired with the module around it. Both walks append to the caller's vector
 * and store pointers into the tree, which must therefore outlive the results. The enclosing module
 * is handed down as an argument, so nothing needs restoring on the way back up.
 */
#include "tarvek_server/project/instantiations.h"

#include <variant>

#include "vlog_parser/tree/chain.h"

namespace tarvek_server::instantiations {

namespace ast = vlog_parser::ast;

void collect(ast::List<ast::Item> items, std::vector<Decl>& out) {
  for (const ast::Item& item : items) {
    if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
      out.push_back(Decl{m, item.range});
      collect(m->items, out);
    } else if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
      collect(p->items, out);
    }
  }
}

namespace {

// Conditions are not evaluated, so instantiations from every branch are listed, even where only
// one could be elaborated.
void walk_gen_if(const ast::GenIf& gen_if, const std::optional<Decl>& enclosing, std::vector<Entry>& out) {
  ast::for_each_branch(gen_if, [&](const ast::GenBlock& block) { walk(block.items, enclosing, out); });
}

}  // namespace

void walk(ast::List<ast::Item> items, std::optional<Decl> enclosing, std::vector<Entry>& out) {
  for (const ast::Item& item : items) {
    if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
      // The nested module encloses only its own items; siblings after it still get the outer one.
      walk(m->items, Decl{m, item.range}, out);
    } else if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
      walk(p->items, enclosing, out);
    } else if (const auto* i = ast::get_if<ast::item::Instantiation>(item.kind)) {
      out.push_back(Entry{&i->inst, enclosing});
    } else if (const auto* b = ast::get_if<ast::item::Bind>(item.kind)) {
      // The entry's declaration is the module the bind is written in, not the one it binds into.
      out.push_back(Entry{&b->instantiation, enclosing});
    } else if (const auto* g = ast::get_if<ast::item::Generate>(item.kind)) {
      walk(g->items, enclosing, out);
    } else if (const auto* gi = ast::get_if<ast::item::GenIf>(item.kind)) {
      walk_gen_if(gi->gen_if, enclosing, out);
    } else if (const auto* gf = ast::get_if<ast::item::GenFor>(item.kind)) {
      walk(gf->body.items, enclosing, out);
    } else if (const auto* gc = ast::get_if<ast::item::GenCase>(item.kind)) {
      for (const ast::GenCaseItem& c : gc->items) walk(c.body.items, enclosing, out);
    }
  }
}

}  // namespace tarvek_server::instantiations
