// Let declarations.

#include "vlog_parser/parser/internal/sv_item_readers.h"

namespace vlog_parser::parser {

// Reads a whole let declaration; `port_parens` is noted before parse_tf_ports, whose empty list
// looks the same for `let a()` and `let a`.
ast::item::LetDecl parse_let(Parser& p) {
  p.expect_kw("let");
  ast::item::LetDecl let;
  ast::Name name = p.expect_name();
  let.name = name.text;
  let.name_range = name.range;
  let.port_parens = p.at_sym("(");
  let.ports = parse_tf_ports(p);
  p.expect_sym("=");
  let.expr = p.parse_implication();
  p.expect_sym(";");
  return let;
}

}  // namespace vlog_parser::parser
