#pragma once

// Walking long chains without recursion. The parser reads a flat chain such
// as `a | b | c` of any length with a loop and folds it to the left:
// Binary("|", Binary("|", a, b), c). A chain of n operands is thus n - 1
// Binary nodes nested through their left operands, and a walk that recurses
// into `lhs` goes n deep. Walkers push that left edge on a stack instead.
// Likewise a generate `if ... else if ...` ladder of n branches is n GenIf
// nodes each hanging on the one before, and a procedural one is n If
// statements each the else statement of the one before; walkers follow
// both with loops.

#include <cstddef>
#include <vector>

#include "vlog_parser/tree/ast_expr.h"
#include "vlog_parser/tree/ast_item.h"
#include "vlog_parser/tree/ast_stmt.h"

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

// Calls `link` with each if of a generate `if ... else if ...` ladder in
// order, together with the else part that leads to it (nullptr for
// `first`), and then `last` with the final else block when there is one.
template <typename Link, typename Last>
void for_each_gen_if_link(const GenIf& first, Link link, Last last) {
  const gen_else::If* via = nullptr;
  for (const GenIf* g = &first; g != nullptr; g = via->gen_if) {
    link(via, *g);
    if (g->else_part == nullptr) return;
    via = std::get_if<gen_else::If>(g->else_part);
    if (via == nullptr) {
      last(std::get<gen_else::Block>(*g->else_part));
      return;
    }
  }
}

// Calls `block` with each block of a generate if ladder in order: the then
// block of every link, then the final else block when there is one.
template <typename Block>
void for_each_branch(const GenIf& first, Block block) {
  for_each_gen_if_link(
      first, [&](const gen_else::If*, const GenIf& g) { block(g.then_block); },
      [&](const gen_else::Block& last) { block(last.block); });
}

// Calls `link` with each if of a procedural `if ... else if ...` ladder in
// order, together with the statement that holds it (nullptr for `first`,
// which the caller holds), and then `last` with the final else statement
// when there is one that is not an if.
template <typename Link, typename Last>
void for_each_if_link(const stmt::If& first, Link link, Last last) {
  const Stmt* holder = nullptr;
  for (const stmt::If* s = &first;;) {
    link(holder, *s);
    holder = s->else_stmt;
    if (holder == nullptr) return;
    s = get_if<stmt::If>(holder->kind);
    if (s == nullptr) {
      last(*holder);
      return;
    }
  }
}

// Calls `branch` with each branch statement of a procedural if ladder in
// order: the then statement of every link, then the final else statement.
template <typename Branch>
void for_each_if_branch(const stmt::If& first, Branch branch) {
  for_each_if_link(
      first, [&](const Stmt*, const stmt::If& s) { branch(*s.then_stmt); }, branch);
}

}  // namespace vlog_parser::ast
