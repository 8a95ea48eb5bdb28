// Procedural blocks, time units, defparams, genvars, modports, primitive
// gates, bind directives and property and sequence declarations.

#include <string>
#include <vector>

#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/parser/internal/item_readers.h"

namespace vlog_parser::parser {

namespace {

// parse_modport_port requires one of these words at the start of each group of names. It tells a
// new group from a further name by the token kind, so these words have to reach it as something
// other than Ident tokens.
constexpr token::KeywordSet kModportDirections = {"input",  "output", "inout",   "ref",
                                                  "import", "export", "clocking"};

bool is_modport_direction(const Token& t) { return kModportDirections.contains(t); }

// One direction with its names; `comma` is set when a "," began the next one.
ast::ModportPort parse_modport_port(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::ModportPort port;
  port.meta = p.take_meta();
  if (!is_modport_direction(p.cur())) p.fail("expected a modport port direction");
  port.direction = p.keep(p.bump().text);
  ast::ListBuilder<ast::Name> names(p.arena());
  names.push_back(p.expect_name());
  // The range is renewed after each name and before a comma is consumed, so a separating comma at
  // the end of the group stays outside it.
  port.range = p.range_from(start);
  while (p.at_sym(",")) {
    p.take_before(port.meta);
    p.bump();
    // In `input a, b, output c` the comma after b is followed by a keyword, so this port ends with
    // names a and b, and `comma` tells the caller to read another group.
    if (p.cur().kind != TokenKind::Ident) {
      port.comma = true;
      break;
    }
    names.push_back(p.expect_name());
    port.range = p.range_from(start);
  }
  port.names = names.finish();
  if (!port.meta.trailing) port.meta.trailing = p.take_trailing();
  return port;
}

ast::ModportDecl parse_modport_decl(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::ModportDecl decl;
  decl.meta = p.take_meta();
  ast::Name name = p.expect_name();
  decl.name = name.text;
  decl.name_range = name.range;
  p.expect_sym("(");
  ast::ListBuilder<ast::ModportPort> ports(p.arena());
  // An empty list is accepted. The end-of-file test stops the loop on unclosed input, which
  // expect_sym below then meets.
  while (!p.at_sym(")") && !p.at_eof()) {
    ports.push_back(parse_modport_port(p));
    if (!ports.back().comma) break;
  }
  decl.end_comments = p.take_dangling();
  p.expect_sym(")");
  // Taken before the separating comma is consumed, so the range of the declaration ends at its
  // ")".
  decl.range = p.range_from(start);
  // A comment after ")" on its line belongs to the last port.
  if (!ports.empty() && !ports.back().meta.trailing) ports.back().meta.trailing = p.take_trailing();
  decl.ports = ports.finish();
  if (p.at_sym(",")) {
    p.take_before(decl.meta);
    p.bump();
    decl.comma = true;
  }
  decl.meta.trailing = p.take_trailing();
  return decl;
}

// Reads one instance of a gate list. The name is optional, as in `and (o, a, b)`, and array
// dimensions are read only after a name, as in `and g[3:0] (o, a, b)`.
ast::GateInstance parse_gate_instance(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::GateInstance inst;
  inst.meta = p.take_meta();
  if (p.cur().kind == TokenKind::Ident) {
    ast::Name name = p.expect_name();
    inst.name = name.text;
    inst.name_range = name.range;
    inst.dims = p.parse_dims();
  }
  p.expect_sym("(");
  if (!p.at_sym(")")) {
    ast::ExprItem first = p.parse_expr_item();
    inst.terminals = p.parse_expr_list(first, ')');
  }
  p.expect_sym(")");
  inst.range = p.range_from(start);
  // Trailing comments are taken here only when a comma follows. After the last instance they are
  // left in place for the caller.
  if (p.at_sym(",")) {
    p.take_before(inst.meta);
    p.bump();
    inst.meta.trailing = p.take_trailing();
    inst.comma = true;
  }
  return inst;
}

// Names separated by ",", at least one.
List<ast::Name> parse_name_list(Parser& p) {
  ast::ListBuilder<ast::Name> names(p.arena());
  do {
    names.push_back(p.expect_name());
  } while (p.eat_sym(","));
  return names.finish();
}

}  // namespace

// The keyword is consumed unchecked, so the caller must have identified it. Any word other than
// `initial` and `final` is stored in the Always node, which is how the different always forms stay
// distinguishable.
ast::ItemKind parse_procedural_block(Parser& p) {
  std::string_view keyword = p.keep(p.bump().text);
  if (keyword == "initial") return ast::item::Initial{p.make<ast::Stmt>(parse_stmt(p))};
  if (keyword == "final") return ast::item::Final{p.make<ast::Stmt>(parse_stmt(p))};
  // parse_stmt sets up its own depth guard but parse_stmt_inner does not, so this branch holds one
  // for the nested statement.
  Parser::DepthGuard guard(p);
  return ast::item::Always{keyword, p.make<ast::Stmt>(parse_stmt_inner(p))};
}

// Joins the tokens up to the ";" with one blank each, whatever the spacing in the source. The
// keyword at the cursor is part of the text and the ";" is not. The arena copy is needed because
// the string is local.
ast::item::TimeUnit parse_time_unit(Parser& p) {
  std::string text;
  while (!p.at_sym(";") && !p.at_eof()) {
    if (!text.empty()) text += ' ';
    text += p.bump().text;
  }
  p.expect_sym(";");
  return {p.arena().copy(std::string_view(text))};
}

// Each target is read as an expression, so a hierarchical name such as u1.WIDTH becomes a member
// chain. `defparam a.W = 8, b.W = 4;` gives two pairs.
ast::item::Defparam parse_defparam(Parser& p) {
  p.expect_kw("defparam");
  ast::ListBuilder<ast::item::DefparamPair> pairs(p.arena());
  do {
    const Expr* target = p.parse_implication();
    p.expect_sym("=");
    pairs.push_back({target, p.parse_implication()});
  } while (p.eat_sym(","));
  p.expect_sym(";");
  return {pairs.finish()};
}

ast::item::Genvar parse_genvar(Parser& p) {
  p.expect_kw("genvar");
  List<ast::Name> names = parse_name_list(p);
  p.expect_sym(";");
  return {names};
}

ast::item::Modport parse_modport(Parser& p) {
  p.expect_kw("modport");
  ast::ListBuilder<ast::ModportDecl> decls(p.arena());
  do {
    decls.push_back(parse_modport_decl(p));
  } while (decls.back().comma);
  p.expect_sym(";");
  return {decls.finish()};
}

ast::item::GateInstantiation parse_gate_instantiation(Parser& p) {
  ast::item::GateInstantiation out;
  out.gate = p.keep(p.bump().text);
  // The "#" is consumed here, since parse_delay_value starts at the value behind it.
  if (p.eat_sym("#")) out.delay = p.parse_delay_value();
  ast::ListBuilder<ast::GateInstance> instances(p.arena());
  do {
    instances.push_back(parse_gate_instance(p));
  } while (instances.back().comma);
  out.instances = instances.finish();
  p.expect_sym(";");
  return out;
}

// For `bind m : u1, u2 chk c(...);` the target is m, the instances are u1 and u2, and the rest
// goes to parse_instantiation. Comments are collected at two points, after `bind` and before the
// instantiation, to keep their places distinct.
ast::item::Bind parse_bind(Parser& p) {
  p.bump();
  ast::item::Bind out;
  out.comments = p.take_dangling();
  std::uint32_t start = p.cur().start;
  std::vector<ast::Name> path{p.expect_name()};
  while (p.eat_sym(".")) path.push_back(p.expect_name());
  out.target = join_names(p, path, ".");
  out.target_range = p.range_from(start);
  if (p.eat_sym(":")) out.instances = parse_name_list(p);
  out.before_instantiation = p.take_dangling();
  out.instantiation = parse_instantiation(p);
  return out;
}

// Keeps the whole declaration as source text. It skips to the first matching closer without
// looking inside, and anything not led by `sequence` is taken to end at `endproperty`.
ast::RawText parse_property_or_sequence(Parser& p) {
  std::uint32_t start = p.cur().start;
  std::uint32_t column = p.column_of(p.cur());
  std::string_view closer = p.at_kw("sequence") ? "endsequence" : "endproperty";
  p.bump();
  while (!p.at_eof() && !p.at_kw(closer)) p.bump();
  p.expect_closer(closer);
  // Called to move past an optional label, so that `endproperty : p1` is stored whole. The
  // returned name is not needed.
  parse_label(p);
  return p.verbatim_since(start, column);
}

// Looks four tokens ahead without consuming any. `bus.master m` matches, while `a.b = 1` fails at
// the fourth token.
bool at_modport_port(const Parser& p) {
  return p.cur().kind == TokenKind::Ident && Parser::is_sym(p.nth(1), ".") &&
         p.nth(2).kind == TokenKind::Ident && p.nth(3).kind == TokenKind::Ident;
}

}  // namespace vlog_parser::parser
