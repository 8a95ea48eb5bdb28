// Delay values after "#" and event controls after "@".

#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

// Without parentheses only one primary is read, so in `#5 a = b` the statement after the delay is
// left alone. Once a first ":" is seen the second is required: `#(1:2)` fails.
const Expr* Parser::parse_delay_value() {
  if (!at_sym("(")) return parse_primary();
  std::uint32_t start = cur().start;
  bump();
  // Kept apart from start so that in `#(1:2:3)` the MinTypMax node begins at the 1 and the Paren
  // node at the "(".
  std::uint32_t inner_start = cur().start;
  const Expr* inner = parse_implication();
  if (eat_sym(":")) {
    const Expr* typ = parse_implication();
    expect_sym(":");
    const Expr* max = parse_implication();
    inner = expr_at(inner_start, box(ast::expr::MinTypMax{inner, typ, max}));
  }
  expect_sym(")");
  return expr_at(start, box(ast::expr::Paren{inner, {}, {}}));
}

ast::SensList Parser::parse_sens_list() {
  if (cur().kind == TokenKind::Ident) {
    ast::Name name = expect_name();
    const Expr* e = make<Expr>(ast::expr::Ident{name.text}, name.range);
    while (at_sym(".") && nth(1).kind == TokenKind::Ident) {
      bump();
      e = expr_at(name.range.start, box(ast::expr::Member{e, expect_name().text}));
    }
    return ast::sens::Single{e};
  }
  // Must come before the general "(" case, which would try to read "*" as the start of an
  // expression. Comments up to the "*" go to open and those between it and the ")" to end, so each
  // take has to keep its place relative to the bumps.
  if (at_sym("(") && is_sym(nth(1), "*")) {
    ast::ListBuilder<Comment> open(*arena_);
    open.append(take_trailing_here());
    bump();
    open.append(take_around(mark()));
    ast::ListBuilder<Comment> end(*arena_);
    end.append(take_trailing_here());
    bump();
    end.append(take_around(mark()));
    expect_sym(")");
    return ast::sens::Star{open.finish(), end.finish()};
  }
  if (at_sym("*")) {
    List<Comment> open = take_around(mark());
    bump();
    return ast::sens::Star{open, {}};
  }
  expect_sym("(");
  return parse_sens_entries();
}

// The opening "(" is already consumed. A separator is stored on the item after it: in `a or b, c`
// item a has none, b has Or and c has Comma.
ast::SensList Parser::parse_sens_entries() {
  ast::ListBuilder<ast::SensItem> items(*arena_);
  std::optional<ast::SensSep> separator;
  while (true) {
    ast::SensItem item;
    item.meta = take_meta();
    if (at_kw("edge") || at_kw("posedge") || at_kw("negedge")) item.edge = keep(bump().text);
    item.expr = parse_implication();
    // Comments in front of a separator or the ")" are taken now, before that token is consumed, to
    // stay with the item they follow.
    if (at_kw("or") || at_sym(",") || at_sym(")")) take_before(item.meta);
    item.separator = separator;
    items.push_back(item);
    if (eat_kw("or")) {
      separator = ast::SensSep::Or;
    } else if (eat_sym(",")) {
      separator = ast::SensSep::Comma;
    } else {
      expect_sym(")");
      return ast::sens::List{items.finish()};
    }
  }
}

}  // namespace vlog_parser::parser
