// The operator layers of the expression reader: implication, the conditional
// operator, binary operators by precedence climbing, "inside" and prefix
// operators. A flat chain of binary operators is a loop of any length, folded
// into Binary nodes nested through their left operands (walkers follow that
// edge with loops, see tree/chain.h); "inside" tests are bounded by the chain
// counter; nesting goes through the shared depth guard.

#include <array>

#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

namespace {

// Shared by all operators without comments, so that call_comments need not allocate for them.
const ast::CallComments kNoCallComments{};

// Binding level of a binary operator token; 0 when it is none. Asked at the
// end of every operand, so it switches on the text rather than scanning a
// table of operators.
std::uint8_t binary_level(const Token& t) {
  if (t.kind != TokenKind::Symbol) return 0;
  const std::string_view s = t.text;
  // Reads two characters unchecked, so it may be used only in the case for size 2.
  const auto is = [&](char a, char b) { return s[0] == a && s[1] == b; };
  switch (s.size()) {
    case 1:
      switch (s[0]) {
        case '|':
          return 3;
        case '^':
          return 4;
        case '&':
          return 5;
        case '<':
        case '>':
          return 7;
        case '+':
        case '-':
          return 9;
        case '*':
        case '/':
        case '%':
          return 10;
        default:
          return 0;
      }
    case 2:
      if (is('|', '|')) return 1;
      if (is('&', '&')) return 2;
      if (is('^', '~') || is('~', '^')) return 4;
      if (is('=', '=') || is('!', '=')) return 6;
      if (is('<', '=') || is('>', '=')) return 7;
      if (is('<', '<') || is('>', '>')) return 8;
      if (is('*', '*')) return 11;
      return 0;
    case 3:
      if (s == "===" || s == "!==" || s == "==?" || s == "!=?") return 6;
      if (s == "<<<" || s == ">>>") return 8;
      return 0;
    default:
      return 0;
  }
}

bool is_prefix_op(const Token& t) {
  if (t.kind != TokenKind::Symbol) return false;
  static constexpr std::array<std::string_view, 13> kPrefix = {"!",  "&",  "+",  "-",  "^",  "|", "~",
                                                               "~&", "~|", "~^", "^~", "++", "--"};
  for (std::string_view op : kPrefix) {
    if (Parser::same(op, t.text)) return true;
  }
  return false;
}

}  // namespace

// Lets the tree refer to a comments object whether or not there are any comments.
const ast::CallComments* call_comments(Parser& p, List<Comment> before, List<Comment> after) {
  if (before.empty() && after.empty()) return &kNoCallComments;
  return p.make<ast::CallComments>(before, after);
}

// The loosest layer. The right side calls this method again, so "a -> b -> c" groups as a -> (b ->
// c). The mark is taken before the first operand, so comments left over from reading it can be
// placed around the operator. Each operand has its own guard scope, so the left one's depth is
// released before the right one is read.
const Expr* Parser::parse_implication() {
  std::size_t m = mark();
  std::uint32_t start = cur().start;
  const Expr* lhs;
  {
    DepthGuard guard(*this);
    lhs = parse_ternary_inner();
  }
  if (!at_sym("->") && !at_sym("<->")) return lhs;
  List<Comment> before = take_around(m);
  std::string_view op = keep(bump().text);
  List<Comment> after = take_around(m);
  const Expr* rhs;
  {
    DepthGuard guard(*this);
    rhs = parse_implication();
  }
  return expr_at(start, box(ast::expr::Binary{op, lhs, rhs, call_comments(*this, before, after)}));
}

// The middle operand may hold an implication, but the last one is read at this layer: "a ? b : c
// -> d" groups as (a ? b : c) -> d. A second conditional after ":" nests in the else operand.
const Expr* Parser::parse_ternary_inner() {
  std::size_t m = mark();
  std::uint32_t start = cur().start;
  const Expr* cond;
  {
    ChainSave save(*this);
    cond = parse_binary_inner(1);
  }
  if (!at_sym("?")) return cond;
  auto* comments = make<ast::TernaryComments>();
  // Four places can hold comments, before and after "?" and ":". Each call has to come right at
  // its place, since the next one would otherwise take them too.
  comments->before_question = take_around(m);
  bump();
  comments->after_question = take_around(m);
  const Expr* then_expr = parse_implication();
  comments->before_colon = take_around(m);
  expect_sym(":");
  comments->after_colon = take_around(m);
  const Expr* else_expr;
  {
    DepthGuard guard(*this);
    else_expr = parse_ternary_inner();
  }
  return expr_at(start, box(ast::expr::Ternary{cond, then_expr, else_expr, comments}));
}

// Takes operators of min_level or tighter and leaves looser ones to the caller. In "a + b * c" the
// "+" has level 9 and its right side is read with minimum 10, so the "*" is taken there.
const Expr* Parser::parse_binary_inner(std::uint8_t min_level) {
  std::size_t m = mark();
  const Expr* lhs;
  {
    DepthGuard guard(*this);
    lhs = parse_unary_inner();
  }
  while (true) {
    // Ranks with "<" at level 7. In "a == b inside {c}" the right side of "==" has minimum 7, so
    // the test applies to b; in "a < b inside {c}" the minimum is 8, so it applies to the whole
    // comparison.
    if (at_kw("inside") && min_level <= 7) {
      lhs = parse_inside(lhs);
      continue;
    }
    std::uint8_t level = binary_level(cur());
    if (level == 0 || level < min_level) return lhs;
    List<Comment> before = take_around(m);
    std::string_view op = keep(bump().text);
    List<Comment> after = take_around(m);
    const Expr* rhs;
    {
      ChainSave save(*this);
      // One level higher makes operators of equal level group to the left: in "a - b - c" the
      // second "-" is refused here and returns to the loop, giving (a - b) - c. This holds for
      // "**" as well.
      rhs = parse_binary_inner(static_cast<std::uint8_t>(level + 1));
    }
    lhs =
        expr_at(lhs->range.start, box(ast::expr::Binary{op, lhs, rhs, call_comments(*this, before, after)}));
  }
}

// Wraps the left operand already read, so the node starts where that operand starts. A macro may
// stand in place of the whole braced set.
const Expr* Parser::parse_inside(const Expr* lhs) {
  bump();  // inside
  if (cur().is_macro()) {
    std::string_view macro = keep(bump().text);
    // The calling loop adds one such node per round without recursing, so the link is counted
    // here, on both paths.
    link_check();
    return expr_at(lhs->range.start, box(ast::expr::InsideMacro{lhs, macro}));
  }
  expect_sym("{");
  ast::ListBuilder<ast::ExprItem> set(*arena_);
  while (true) {
    std::uint32_t start = cur().start;
    Meta meta = take_meta();
    const Expr* e = at_sym("[") ? parse_value_range() : parse_implication();
    ast::ExprItem item{meta, e, range_from(start)};
    if (at_sym(",")) take_before(item.meta);
    bool comma = eat_sym(",");
    if (comma) item.meta.trailing = take_trailing();
    set.push_back(item);
    if (!comma) break;
  }
  // The loop has pushed at least one entry by now, so back() is valid.
  if (at_sym("}")) take_before(set.back().meta);
  expect_sym("}");
  link_check();
  return expr_at(lhs->range.start, box(ast::expr::Inside{lhs, set.finish()}));
}

const Expr* Parser::parse_value_range() {
  std::uint32_t start = cur().start;
  expect_sym("[");
  const Expr* lo = parse_implication();
  expect_sym(":");
  const Expr* hi = parse_implication();
  expect_sym("]");
  return expr_at(start, ast::expr::ValueRange{lo, hi});
}

// Opens its own depth guard; callers of the inner version, such as the binary layer, hold one
// themselves.
const Expr* Parser::parse_unary() {
  DepthGuard guard(*this);
  return parse_unary_inner();
}

// A prefix operator applies to a unary operand, never a binary one: "-a + b" is (-a) + b, and
// "!~a" nests as !(~a).
const Expr* Parser::parse_unary_inner() {
  if (is_prefix_op(cur())) {
    std::uint32_t start = cur().start;
    std::string_view op = keep(bump().text);
    const Expr* operand;
    {
      DepthGuard guard(*this);
      operand = parse_unary_inner();
    }
    return expr_at(start, box(ast::expr::Unary{op, operand}));
  }
  ChainSave save(*this);
  return parse_postfix_inner();
}

}  // namespace vlog_parser::parser
