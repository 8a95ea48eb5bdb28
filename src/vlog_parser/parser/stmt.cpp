// One procedural statement: its comments and attributes, the choice of its
// form, recovery in tolerant mode, and assignments and expression statements.

#include <array>

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

constexpr std::array<std::string_view, 14> kAssignOps = {
    "=", "<=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "<<<=", ">>>="};

// "#d s", "@(e) s", or the control alone before ";".
ast::stmt::Timed parse_timed(Parser& p) {
  ast::TimingControl control = ast::timing::Delay{nullptr};
  if (p.eat_sym("#")) {
    control = ast::timing::Delay{p.parse_delay_value()};
  } else {
    p.expect_sym("@");
    control = ast::timing::Event{p.parse_sens_list()};
  }
  if (p.eat_sym(";")) return {control, nullptr};
  return {control, p.make<ast::Stmt>(parse_stmt(p))};
}

ast::StmtKind parse_labeled(Parser& p) {
  ast::Name label = p.expect_name();
  p.expect_sym(":");
  return ast::stmt::Labeled{label, p.make<ast::Stmt>(parse_stmt(p))};
}

// Decides the statement's form at its first token (after attributes).
ast::StmtKind parse_stmt_kind(Parser& p) {
  const token::Token& t = p.cur();
  if (at_macro_stmt(p)) {
    MacroCallText call = parse_macro_call(p);
    return ast::stmt::MacroCall{call.text, call.semicolon};
  }
  if (at_concurrent_assertion(p)) return ast::stmt::ConcurrentAssertion{parse_concurrent_assertion(p)};
  if (t.kind == TokenKind::Ident && Parser::is_sym(p.nth(1), ":")) return parse_labeled(p);
  if (t.kind == TokenKind::Directive) return ast::stmt::Directive{p.take_raw_text()};
  if (p.at_sym("#") || p.at_sym("@")) return parse_timed(p);
  if (p.eat_sym(";")) return ast::stmt::Null{};
  if (p.eat_sym("->")) {
    const Expr* event = p.parse_unary();
    p.expect_sym(";");
    return ast::stmt::Trigger{event};
  }
  if (t.kind == TokenKind::Keyword) return parse_keyword_stmt(p);
  return parse_assign_or_expr_stmt(p);
}

// The statement; `leading` receives the comments taken before it, so that a
// caller that recovers from a failure can keep them.
ast::Stmt read_stmt(Parser& p, List<Comment>* leading) {
  std::uint32_t start = p.cur().start;
  Meta meta = p.take_meta();
  if (leading != nullptr) *leading = meta.leading();
  if (p.cur().kind == TokenKind::Attribute) read_attributes(p, meta);
  ast::StmtKind kind = parse_stmt_kind(p);
  ast::TextRange range = p.range_from(start);
  if (!meta.trailing) meta.trailing = p.take_trailing();
  return {kind, meta, range};
}

}  // namespace

bool is_assign_op(const token::Token& t) {
  if (t.kind != TokenKind::Symbol) return false;
  for (std::string_view op : kAssignOps) {
    if (t.text == op) return true;
  }
  return false;
}

ast::Stmt parse_stmt_inner(Parser& p) { return read_stmt(p, nullptr); }

ast::Stmt parse_stmt(Parser& p) {
  Parser::DepthGuard guard(p);
  return read_stmt(p, nullptr);
}

ast::Stmt stmt_or_recover(Parser& p) {
  std::size_t p0 = p.pos();
  std::uint32_t s0 = p.cur().start;
  List<Comment> leading;
  try {
    Parser::DepthGuard guard(p);
    return read_stmt(p, &leading);
  } catch (Parser::Failure& failure) {
    if (!p.tolerant()) throw;
    ast::RawText raw = p.recover(p0, s0, failure.error);
    // The comments before the failed statement stay in the tree, ahead of its
    // text; those inside the text are part of it.
    Meta meta;
    std::uint32_t kept = 0;
    while (kept < leading.size() && leading[kept].start < s0) ++kept;
    meta.set_leading(List<Comment>(leading.begin(), kept));
    meta.blank_before = kept > 0 && leading[0].blank_before;
    return {ast::stmt::Unparsed{raw}, meta, raw.range};
  }
}

ast::StmtKind parse_assign_or_expr_stmt(Parser& p) {
  if (p.cur().kind == TokenKind::Ident && p.at_typed_declarator())
    return p.box(ast::stmt::DataDecl{parse_data_decl(p)});
  std::size_t mark = p.mark();
  const Expr* lhs = p.parse_unary();
  if (!is_assign_op(p.cur())) {
    p.expect_sym(";");
    return ast::stmt::ExprStmt{lhs};
  }
  List<Comment> before_op = p.take_around(mark);
  ast::stmt::Assign assign(lhs, p.keep(p.bump().text), nullptr);
  assign.set_op_comments(p.arena(), before_op, p.take_around(mark));
  if (p.eat_sym("#")) {
    assign.timing = p.make<ast::TimingControl>(ast::timing::Delay{p.parse_delay_value()});
  } else if (p.eat_sym("@")) {
    assign.timing = p.make<ast::TimingControl>(ast::timing::Event{p.parse_sens_list()});
  }
  assign.rhs = p.parse_implication();
  p.expect_sym(";");
  return assign;
}

std::optional<ast::Name> parse_label(Parser& p) {
  if (!p.eat_sym(":")) return std::nullopt;
  return p.expect_name();
}

bool at_join_kw(const Parser& p) { return p.at_kw("join") || p.at_kw("join_any") || p.at_kw("join_none"); }

}  // namespace vlog_parser::parser
