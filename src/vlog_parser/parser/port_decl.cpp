// Port declarations written in a body or a task or function.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

ast::PortDecl parse_port_decl(Parser& p) {
  ast::PortDecl decl;
  decl.direction = p.keep(p.bump().text);
  if (is_net_keyword(p.cur()) || p.at_kw("var")) decl.net_type = p.keep(p.bump().text);
  decl.data_type = p.parse_opt_data_type();
  decl.declarators = parse_declarator_list(p, false);
  p.expect_sym(";");
  return decl;
}

}  // namespace vlog_parser::parser
