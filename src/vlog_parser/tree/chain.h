#pragma once

// Walking long chains without recursion. The parser reads a flat chain such
// as `a | b | c` of any length with a loop and folds it to the left:
// Binary("|", Binary("|", a, b), c). A chain of n operands is thus n - 1
// Binary nodes nested through their left operands, and a walk that recurses
// into `lhs` goes n deep. Walkers push that left edge on a stack instead.
// Likewise a generate `if ... else if ...` ladder of n branches is n GenIf
// nodes each hanging on the one before; walkers follow it with a loop.

#include <cstddef>
#include <vector>

#include "vlog_parser/tree/ast_expr.h"
#include "vlog_parser/tree/ast_item.h"

namespace vlog_parser::ast {

// Pushes `top` and then each Binary reached from it through `lhs`, as long as
// `joins` accepts the node's Binary payload, onto `stack`; returns the
// leftmost operand, the lhs of the last node pushed (`top` itself when it is
// no Binary or `joins` refuses it). Popping the stack back to its old size
// then gives the links in source order, each one's rhs following its lhs.
template <typename Joins>
const Expr& push_left_edge(const Expr& top, std::vector<const Expr*>& stack, Joins joins) {
  const Expr* e = &top;
  while (const auto* b = get_if<expr::Binary>(e->kind)) {
    if (!joins(*b)) break;
    stack.push_back(e);
    e = b->lhs;
  }
  return *e;
}

inline const Expr& push_left_edge(const Expr& top, std::vector<const Expr*>& stack) {
  return push_left_edge(top, stack, [](const expr::Binary&) { return true; });
}

// The Binary payload of a node that push_left_edge put on a stack.
inline const expr::Binary& link_of(const Expr* node) { return *get_if<expr::Binary>(node->kind); }

// Calls `block` with each block of a generate if ladder in order: the then
// block of every link, then the final else block when there is one.
template <typename Block>
void for_each_branch(const GenIf& first, Block block) {
  for (const GenIf* g = &first; g != nullptr;) {
    block(g->then_block);
    const GenElse* rest = g->else_part;
    g = nullptr;
    if (rest == nullptr) break;
    if (const auto* chained = std::get_if<gen_else::If>(rest)) {
      g = chained->gen_if;
    } else {
      block(std::get<gen_else::Block>(*rest).block);
    }
  }
}

}  // namespace vlog_parser::ast
