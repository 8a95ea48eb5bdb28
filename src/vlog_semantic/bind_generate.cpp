// Binding of generate regions, conditionals, loops, case constructs and
// their blocks.

#include "support/overloaded.h"
#include "vlog_parser/tree/chain.h"
#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

// A block's label is declared in `label_scope`, the scope around the whole
// construct: for a loop, outside the loop's own scope, where `g[i].x` and
// any other declaration of the name meet it.
void Binder::bind_gen_block(const ast::GenBlock& block, ScopeId scope, ScopeId label_scope) {
  ScopeId inner;
  if (block.label && block.label_range) {
    const auto symbol =
        declare(label_scope, *block.label, SymbolKind::Block, *block.label_range, block.range);
    inner = new_scope(model::ScopeKind::Generate, scope, block.range);
    link(symbol, inner);
  } else {
    inner = new_scope(model::ScopeKind::Generate, scope, block.range);
  }
  bind_items(block.items, inner);
  use_end_label(scope, inner, block.end_label, block.end_label_range);
}

// The else chain is followed iteratively: a long `else if` ladder nests in
// the tree but not on the stack.
void Binder::bind_gen_if(const ast::GenIf& first, ScopeId scope) {
  ast::for_each_gen_if_link(
      first,
      [&](const ast::gen_else::If*, const ast::GenIf& g) {
        bind_expr(g.cond, scope);
        bind_gen_block(g.then_block, scope);
      },
      [&](const ast::gen_else::Block& last) { bind_gen_block(last.block, scope); });
}

void Binder::bind_gen_for(const ast::item::GenFor& loop, TextRange range, ScopeId scope) {
  const ScopeId inner = new_scope(model::ScopeKind::Generate, scope, range);
  const auto* ident =
      loop.init.lhs != nullptr ? std::get_if<ast::expr::Ident>(&loop.init.lhs->kind) : nullptr;
  if (loop.genvar && ident != nullptr) {
    declare(inner, ident->text, SymbolKind::Genvar, loop.init.lhs->range, loop.init.lhs->range);
  } else {
    bind_expr(loop.init.lhs, inner);
  }
  bind_expr(loop.init.rhs, inner);
  bind_expr(loop.cond, inner);
  bind_for_step(loop.step, inner);
  bind_gen_block(loop.body, inner, scope);
}

void Binder::bind_gen_case(const ast::item::GenCase& gen_case, ScopeId scope) {
  bind_expr(gen_case.selector, scope);
  for (const ast::GenCaseItem& item : gen_case.items) {
    bind_expr_items(item.labels, scope);
    bind_gen_block(item.body, scope);
  }
}

}  // namespace vlog_semantic::bind
