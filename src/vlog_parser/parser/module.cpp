// Modules and interfaces: header, parameter and port lists, body and end label.

#include <array>

#include "vlog_parser/parser/internal/item_readers.h"

namespace vlog_parser::parser {

namespace {

constexpr std::array<std::string_view, 11> kPortNetTypes = {
    "tri", "wor", "var", "wire", "tri0", "tri1", "wand", "uwire", "trireg", "supply0", "supply1"};

bool is_direction(const Token& t) {
  return Parser::is_kw(t, "input") || Parser::is_kw(t, "output") || Parser::is_kw(t, "inout") ||
         Parser::is_kw(t, "ref");
}

bool is_port_net_type(const Token& t) {
  if (t.kind != TokenKind::Keyword) return false;
  return std::find(kPortNetTypes.begin(), kPortNetTypes.end(), t.text) != kPortNetTypes.end();
}

// The first token of the list (after its directives) tells an ANSI list.
// Attributes may stand before a port of either kind, so a keyword after them
// decides too; so do `var`, `signed` and `unsigned`, which only an ANSI port
// can hold (a non-ANSI list is bare names). A macro standing as an entry of
// its own (`` `PORTS, input a ``) may expand to ports of either kind, so the
// entry after it decides.
bool at_ansi_start(Parser& p) {
  std::size_t k = 0;
  while (p.nth(k).is_macro() && Parser::is_sym(p.nth(k + 1), ",")) k += 2;
  while (p.nth(k).kind == TokenKind::Attribute) ++k;
  const Token& t = p.nth(k);
  if (is_direction(t) || is_type_keyword(t) || is_net_keyword(t)) return true;
  if (Parser::is_kw(t, "var") || Parser::is_kw(t, "signed") || Parser::is_kw(t, "unsigned")) return true;
  return k == 0 && t.kind == TokenKind::Ident && (p.at_typed_declarator() || at_modport_port(p));
}

List<ast::HeaderImport> parse_header_imports(Parser& p) {
  ast::ListBuilder<ast::HeaderImport> imports(p.arena());
  while (p.at_kw("import")) {
    ast::HeaderImport entry;
    entry.meta = p.take_meta();
    entry.paths = parse_import_list(p);
    entry.meta.trailing = p.take_trailing();
    imports.push_back(entry);
  }
  return imports.finish();
}

// `bus.slave`: the interface name and its modport as a type name.
ast::DataType parse_interface_type(Parser& p) {
  std::array<ast::Name, 2> parts;
  parts[0] = p.expect_name();
  p.expect_sym(".");
  parts[1] = p.expect_name();
  ast::DataType type;
  type.name = join_names(p, parts, ".");
  return type;
}

ast::AnsiPort parse_ansi_port(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::AnsiPort port;
  port.meta = p.take_meta();
  if (p.cur().kind == TokenKind::Attribute) {
    read_attributes(p, port.meta);
    start = p.cur().start;
  }
  if (is_direction(p.cur())) port.direction = p.keep(p.bump().text);
  if (is_port_net_type(p.cur())) port.net_type = p.keep(p.bump().text);
  bool interface_port = p.cur().kind == TokenKind::Ident && Parser::is_sym(p.nth(1), ".") &&
                        p.nth(2).kind == TokenKind::Ident && p.nth(3).kind == TokenKind::Ident;
  port.data_type = interface_port ? parse_interface_type(p) : p.parse_opt_data_type();
  ast::Name name = p.expect_name();
  port.name = name.text;
  port.name_range = name.range;
  port.dims = p.parse_dims();
  if (p.eat_sym("=")) port.default_value = p.parse_implication();
  port.range = p.range_from(start);
  port.meta.trailing = p.take_trailing();
  return port;
}

// After an entry: its comma and the directives that follow. False when the
// list ends here.
template <typename Port>
bool port_separator(Parser& p, Port& port, ast::ListBuilder<ast::ListDirective>& directives,
                    std::uint32_t count) {
  bool took = p.take_list_directives(directives, count);
  if (!port.comma && !took) return false;
  return !(took && p.at_sym(")"));
}

ast::port_list::Ansi parse_ansi_ports(Parser& p, ast::ListBuilder<ast::ListDirective>& directives,
                                      List<Comment>& end_comments) {
  ast::ListBuilder<ast::AnsiPort> ports(p.arena());
  while (true) {
    ports.push_back(parse_ansi_port(p));
    ast::AnsiPort& last = ports.back();
    if (p.at_sym(",")) {
      p.take_before(last.meta);
      p.bump();
      last.comma = true;
      last.meta.trailing = p.take_trailing();
    }
    if (!port_separator(p, last, directives, ports.size())) break;
  }
  end_comments = p.take_dangling();
  p.expect_sym(")");
  // A comment after ")" on its line belongs to the last port.
  if (!ports.back().meta.trailing) ports.back().meta.trailing = p.take_trailing();
  return {ports.finish()};
}

ast::port_list::NonAnsi parse_non_ansi_ports(Parser& p, ast::ListBuilder<ast::ListDirective>& directives,
                                             List<Comment>& end_comments) {
  ast::ListBuilder<ast::NonAnsiPort> ports(p.arena());
  while (true) {
    ast::NonAnsiPort port;
    port.meta = p.take_meta();
    ast::Name name = p.expect_name();
    port.name = name.text;
    port.range = name.range;
    if (p.at_sym(",")) {
      p.take_before(port.meta);
      p.bump();
      port.comma = true;
    }
    port.meta.trailing = p.take_trailing();
    ports.push_back(port);
    if (!port_separator(p, ports.back(), directives, ports.size())) break;
  }
  end_comments = p.take_dangling();
  p.expect_sym(")");
  return {ports.finish()};
}

// At "(": the port list of the header.
void parse_port_list(Parser& p, ast::item::Module& m) {
  m.before_ports = p.take_dangling();
  p.bump();
  ast::ListBuilder<ast::ListDirective> directives(p.arena());
  p.take_list_directives(directives, 0);
  if (p.at_sym(")")) {
    m.port_comments = p.take_dangling();
    p.bump();
    m.ports = ast::port_list::Empty{};
  } else if (at_ansi_start(p)) {
    m.ports = parse_ansi_ports(p, directives, m.port_comments);
  } else {
    m.ports = parse_non_ansi_ports(p, directives, m.port_comments);
  }
  m.port_directives = directives.finish();
}

void parse_header(Parser& p, ast::item::Module& m) {
  m.keyword = p.keep(p.bump().text);
  ast::Name name = p.expect_name();
  m.name = name.text;
  m.name_range = name.range;
  m.imports = parse_header_imports(p);
  if (p.at_sym("#")) m.before_params = p.take_dangling();
  ParamPortList params = parse_param_port_list(p);
  m.params = params.params;
  m.param_directives = params.directives;
  m.param_comments = params.comments;
  if (p.at_sym("(")) parse_port_list(p, m);
  p.expect_sym(";");
}

}  // namespace

ast::item::Module parse_module(Parser& p, std::string_view closer) {
  ast::item::Module m;
  parse_header(p, m);
  ast::ListBuilder<ast::Item> items(p.arena());
  p.read_body_items(items, closer);
  m.items = items.finish();
  m.end_comments = p.take_dangling();
  p.expect_closer(closer);
  if (std::optional<ast::Name> label = parse_label(p)) {
    m.end_label = label->text;
    m.end_label_range = label->range;
  }
  return m;
}

}  // namespace vlog_parser::parser
