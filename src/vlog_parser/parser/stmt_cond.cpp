// Conditional statements and case statements.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

ast::CaseItem parse_case_item(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::CaseItem item{p.take_meta(), {}, nullptr, {}};
  if (p.eat_kw("default")) {
    item.colon = p.eat_sym(":");  // the colon is optional after `default`
  } else {
    ast::ExprItem first = p.parse_expr_item();
    item.labels = p.parse_expr_list(first, ':');
    p.expect_sym(":");
  }
  item.body = p.make<ast::Stmt>(stmt_or_recover(p));
  item.range = p.range_from(start);
  if (!item.meta.trailing) item.meta.trailing = p.take_trailing();
  return item;
}

}  // namespace

ast::stmt::If parse_if_stmt(Parser& p, std::optional<std::string_view> qualifier) {
  p.expect_kw("if");
  p.expect_sym("(");
  const Expr* cond = p.parse_implication();
  p.expect_sym(")");
  ast::stmt::If s{qualifier, cond, p.make<ast::Stmt>(parse_stmt(p)), {}, nullptr};
  if (p.at_kw("else")) {
    s.else_comments = p.take_dangling();
    p.bump();
    s.else_stmt = p.make<ast::Stmt>(parse_stmt(p));
  }
  return s;
}

ast::stmt::Case parse_case_stmt(Parser& p, std::optional<std::string_view> qualifier) {
  ast::stmt::Case s{qualifier, p.keep(p.bump().text), nullptr, false, {}, {}};
  p.expect_sym("(");
  s.subject = p.parse_implication();
  p.expect_sym(")");
  s.inside = p.eat_kw("inside");
  CaseBody body = parse_case_body(p);
  s.items = body.items;
  s.end_comments = body.end_comments;
  return s;
}

CaseBody parse_case_body(Parser& p) {
  ast::ListBuilder<ast::CaseItem> items(p.arena());
  while (!p.at_body_end("endcase")) items.push_back(parse_case_item(p));
  CaseBody body{items.finish(), p.take_dangling()};
  p.expect_closer("endcase");
  return body;
}

}  // namespace vlog_parser::parser
