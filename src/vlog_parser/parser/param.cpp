// Parameter port lists of headers and parameter declarations in bodies.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

ast::ParamPort parse_param_port(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::ParamPort port;
  port.meta = p.take_meta();
  // The keyword may be left out: in `#(parameter A = 1, B = 2)` the port `B` gets none here, and
  // nothing is copied over from `A`.
  if (p.at_kw("parameter") || p.at_kw("localparam")) port.keyword = p.keep(p.bump().text);
  if (p.eat_kw("type")) {
    port.type_param = true;
    ast::Name name = p.expect_name();
    port.name = name.text;
    port.name_range = name.range;
    if (p.eat_sym("=")) port.default_value = p.parse_type_expr();
  } else {
    port.data_type = p.parse_opt_data_type();
    ast::Name name = p.expect_name();
    port.name = name.text;
    port.name_range = name.range;
    port.dims = p.parse_dims();
    if (p.eat_sym("=")) port.default_value = p.parse_implication();
  }
  port.range = p.range_from(start);
  port.meta.trailing = p.take_trailing();
  return port;
}

}  // namespace

ParamPortList parse_param_port_list(Parser& p) {
  // Without a `#` nothing is consumed and the list is empty, so callers need not check for one
  // first.
  if (!p.eat_sym("#")) return {};
  p.expect_sym("(");
  ast::ListBuilder<ast::ListDirective> directives(p.arena());
  // Directives are filed under the number of parameters read so far: 0 here means before the first
  // one.
  p.take_list_directives(directives, 0);
  ast::ListBuilder<ast::ParamPort> params(p.arena());
  if (!p.at_sym(")")) {
    while (true) {
      params.push_back(parse_param_port(p));
      ast::ParamPort& last = params.back();
      if (p.at_sym(",")) {
        p.take_before(last.meta);
        p.bump();
        last.comma = true;
        last.meta.trailing = p.take_trailing();
      }
      bool took = p.take_list_directives(directives, params.size());
      // A directive can stand where a comma is missing, so the list goes on after either; it ends
      // when neither was found.
      if (!last.comma && !took) break;
      // Covers a directive right before the `)`, such as a closing `endif`: no further parameter
      // is due then.
      if (took && p.at_sym(")")) break;
    }
  }
  // The braces evaluate left to right, and leftover comments are collected while the cursor is
  // still before the `)`.
  ParamPortList list{params.finish(), directives.finish(), p.take_dangling()};
  p.expect_sym(")");
  return list;
}

ast::ParamDecl parse_param_decl(Parser& p) {
  ast::ParamDecl decl;
  decl.keyword = p.keep(p.bump().text);
  decl.type_param = p.eat_kw("type");
  if (!decl.type_param) decl.data_type = p.parse_opt_data_type();
  decl.declarators = parse_declarator_list(p, decl.type_param);
  return decl;
}

}  // namespace vlog_parser::parser
