// Sequential and parallel blocks.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

struct Label {
  std::optional<std::string_view> text;
  std::optional<ast::TextRange> range;
};

Label read_label(Parser& p) {
  std::optional<ast::Name> name = parse_label(p);
  if (!name) return {};
  return {name->text, name->range};
}

}  // namespace

ast::StmtKind parse_block(Parser& p) {
  p.bump();
  Label label = read_label(p);
  ast::ListBuilder<ast::Stmt> stmts(p.arena());
  while (!p.at_body_end("end")) stmts.push_back(stmt_or_recover(p));
  List<Comment> end_comments = p.take_dangling();
  p.expect_closer("end");
  Label end_label = read_label(p);
  return p.box(ast::stmt::Block{label.text, label.range, stmts.finish(), end_comments, end_label.text,
                                end_label.range});
}

ast::StmtKind parse_fork(Parser& p) {
  p.bump();
  Label label = read_label(p);
  ast::ListBuilder<ast::Stmt> stmts(p.arena());
  // In tolerant mode at_body_end also stops at every synchronising keyword.
  while (!at_join_kw(p) && !p.at_body_end("join")) stmts.push_back(stmt_or_recover(p));
  List<Comment> end_comments = p.take_dangling();
  std::string_view join = "join";
  if (at_join_kw(p)) {
    join = p.keep(p.bump().text);
  } else if (p.tolerant()) {
    p.record("expected `join`");
  } else {
    // Only the end of the text stops a strict fork elsewhere; a fork without
    // its join must not read as complete.
    p.fail("expected `join`");
  }
  Label end_label = read_label(p);
  return p.box(ast::stmt::Fork{label.text, label.range, stmts.finish(), end_comments, join, end_label.text,
                               end_label.range});
}

}  // namespace vlog_parser::parser
