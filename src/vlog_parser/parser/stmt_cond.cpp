// Conditional statements and case statements.

#include <vector>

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

// Whether the statement after an `else` is an if that continues the ladder:
// `if` or a qualified `if`, without attributes of its own.
bool at_chained_if(const Parser& p) {
  if (p.at_kw("if")) return true;
  return (p.at_kw("unique") || p.at_kw("unique0") || p.at_kw("priority")) && Parser::is_kw(p.nth(1), "if");
}

// `[qualifier] if (cond) then_stmt`, without its else.
ast::stmt::If parse_if_head(Parser& p, std::optional<std::string_view> qualifier) {
  p.expect_kw("if");
  p.expect_sym("(");
  const Expr* cond = p.parse_implication();
  p.expect_sym(")");
  return {qualifier, cond, p.make<ast::Stmt>(parse_stmt(p)), {}, nullptr};
}

}  // namespace

// An `else if` ladder is read by a loop, however long, and costs one level of
// nesting: each following if is the else statement of the one before it, and
// every link ends where the whole ladder ends, as a nested reading would give.
ast::stmt::If parse_if_stmt(Parser& p, std::optional<std::string_view> qualifier) {
  ast::stmt::If first = parse_if_head(p, qualifier);
  ast::stmt::If* last = &first;
  std::vector<ast::Stmt*> chained;  // the statements of the links after the first, in order
  while (p.at_kw("else")) {
    last->else_comments = p.take_dangling();
    p.bump();
    if (!at_chained_if(p)) {
      last->else_stmt = p.make<ast::Stmt>(parse_stmt(p));
      break;
    }
    const std::uint32_t start = p.cur().start;
    Meta meta = p.take_meta();
    std::optional<std::string_view> next_qualifier;
    if (!p.at_kw("if")) next_qualifier = p.keep(p.bump().text);
    auto* next = p.make<ast::Stmt>(ast::Stmt{parse_if_head(p, next_qualifier), meta, {start, start}});
    last->else_stmt = next;
    chained.push_back(next);
    last = &std::get<ast::stmt::If>(next->kind);
  }
  for (auto link = chained.rbegin(); link != chained.rend(); ++link) {
    (*link)->range = p.range_from((*link)->range.start);
    if (!(*link)->meta.trailing) (*link)->meta.trailing = p.take_trailing();
  }
  return first;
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
