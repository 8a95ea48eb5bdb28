// Loop statements, for-loop steps and the head of a foreach loop.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

// The cursor must already stand on the assignment operator: it is consumed unchecked, and
// parse_for_step tests is_assign_op before calling.
ast::SimpleAssign assign_tail(Parser& p, const Expr* lhs) {
  std::string_view op = p.keep(p.bump().text);
  return {lhs, op, p.parse_implication()};
}

ast::ForInit parse_for_init(Parser& p) {
  ast::ForInit init{std::nullopt, {}};
  // An identifier opens a type only if look-ahead finds a further identifier to declare: `idx_t i
  // = 0` is typed, `i = 0` is not. Each comma entry decides for itself, so in `int i = 0, j = 1`
  // the entry for j has no data_type.
  bool typed = (p.cur().kind == TokenKind::Ident && p.at_typed_declarator()) || is_type_keyword(p.cur());
  if (typed) init.data_type = p.parse_opt_data_type();
  const Expr* lhs = p.parse_unary();
  std::string_view op = p.keep(p.expect_sym("=").text);
  init.assign = {lhs, op, p.parse_implication()};
  return init;
}

ast::StmtKind parse_for(Parser& p) {
  p.bump();
  p.expect_sym("(");
  ast::ListBuilder<ast::ForInit> init(p.arena());
  if (!p.at_sym(";")) {
    do {
      init.push_back(parse_for_init(p));
    } while (p.eat_sym(","));
  }
  p.expect_sym(";");
  // An omitted condition is stored as null. `for (;;)` therefore gives two empty lists and a null
  // cond.
  const Expr* cond = p.at_sym(";") ? nullptr : p.parse_implication();
  p.expect_sym(";");
  ast::ListBuilder<ast::ForStep> steps(p.arena());
  if (!p.at_sym(")")) {
    do {
      steps.push_back(parse_for_step(p));
    } while (p.eat_sym(","));
  }
  p.expect_sym(")");
  return ast::stmt::For{init.finish(), cond, steps.finish(), p.make<ast::Stmt>(parse_stmt(p))};
}

// "( expr )" after a loop keyword.
const Expr* paren_expr(Parser& p) {
  p.expect_sym("(");
  const Expr* e = p.parse_implication();
  p.expect_sym(")");
  return e;
}

ast::StmtKind parse_do_while(Parser& p) {
  p.bump();
  const ast::Stmt* body = p.make<ast::Stmt>(parse_stmt(p));
  p.expect_kw("while");
  const Expr* cond = paren_expr(p);
  p.expect_sym(";");
  return ast::stmt::DoWhile{body, cond};
}

ast::StmtKind parse_foreach(Parser& p) {
  p.bump();
  p.expect_sym("(");
  ForeachTarget target = parse_foreach_target(p);
  p.expect_sym(")");
  // The braces evaluate left to right and the body is parsed last, after the ")" has been
  // consumed.
  return ast::stmt::Foreach{target.array, target.vars, p.make<ast::Stmt>(parse_stmt(p))};
}

// Whether the "[" at the cursor closes right before ")": the loop variables.
bool at_loop_vars(Parser& p) {
  // scan_matching gives the index just past the closing bracket, while nth counts from the cursor,
  // hence the subtraction.
  std::size_t after = p.scan_matching(p.pos(), '[', ']');
  return Parser::is_sym(p.nth(after - p.pos()), ")");
}

List<ast::Name> parse_loop_vars(Parser& p) {
  p.expect_sym("[");
  ast::ListBuilder<ast::Name> vars(p.arena());
  if (!p.at_sym("]")) {
    do {
      vars.push_back(p.expect_name());
    } while (p.eat_sym(","));
  }
  p.expect_sym("]");
  return vars.finish();
}

}  // namespace

ast::StmtKind parse_loop_stmt(Parser& p) {
  // The word is taken before any bump because the branches below still compare it. The three
  // readers called first consume their own keyword; the remaining loops share the bump here.
  std::string_view w = p.cur().text;
  if (w == "for") return parse_for(p);
  if (w == "do") return parse_do_while(p);
  if (w == "foreach") return parse_foreach(p);
  p.bump();
  if (w == "forever") return ast::stmt::Forever{p.make<ast::Stmt>(parse_stmt(p))};
  const Expr* head = paren_expr(p);
  const ast::Stmt* body = p.make<ast::Stmt>(parse_stmt(p));
  if (w == "while") return ast::stmt::While{head, body};
  // Reached for whatever word was not matched above, so callers must only come here on a loop
  // keyword.
  return ast::stmt::Repeat{head, body};
}

ast::ForStep parse_for_step(Parser& p) {
  const Expr* lhs = p.parse_unary();
  if (is_assign_op(p.cur())) return ast::for_step::Assign{assign_tail(p, lhs)};
  return ast::for_step::Expr{lhs};
}

// Builds the array expression from left to right, each link wrapping the previous node and
// starting at the first name. For `p::m.a[0][i]` it makes Scoped, Member and Index nodes, then
// stops at `[i]` because ")" follows that bracket.
ForeachTarget parse_foreach_target(Parser& p) {
  Parser::ChainSave save(p);
  std::uint32_t start = p.cur().start;
  ast::Name name = p.expect_name();
  const Expr* array = p.make<Expr>(ast::expr::Ident{name.text}, name.range);
  while (true) {
    p.link_check();
    if (p.eat_sym("::")) {
      array = p.expr_at(start, p.box(ast::expr::Scoped{array, p.expect_name().text}));
    } else if (p.eat_sym(".")) {
      array = p.expr_at(start, p.box(ast::expr::Member{array, p.expect_name().text}));
    } else if (p.at_sym("[") && !at_loop_vars(p)) {
      p.bump();
      const Expr* index = p.parse_implication();
      p.expect_sym("]");
      array = p.expr_at(start, ast::expr::Index{array, index});
    } else {
      break;
    }
  }
  // The chain also ends at any token that is no link, and parse_loop_vars then rejects a target
  // without "[".
  return {array, parse_loop_vars(p)};
}

}  // namespace vlog_parser::parser
