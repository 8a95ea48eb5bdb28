// Net and variable declarations, declarator lists and type definitions.

#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

constexpr token::KeywordSet kNetKeywords = {"tri",  "wor",   "wire",   "tri0",    "tri1",
                                            "wand", "uwire", "trireg", "supply0", "supply1"};
constexpr token::KeywordSet kQualifiers = {"var",    "pure",   "rand",    "local",     "randc",    "const",
                                           "extern", "static", "virtual", "protected", "automatic"};

// type_values decides what may follow "=": a type or expression when true, only an expression when
// false. The comma is consumed here and recorded, which is what keeps parse_declarator_list going.
ast::Declarator parse_declarator(Parser& p, bool type_values) {
  std::uint32_t start = p.cur().start;
  ast::Declarator d;
  d.meta = p.take_meta();
  ast::Name name = p.expect_name();
  d.name = name.text;
  d.name_range = name.range;
  d.dims = p.parse_dims();
  if (p.eat_sym("=")) d.init = type_values ? p.parse_type_expr() : p.parse_implication();
  d.range = p.range_from(start);
  if (p.at_sym(",")) {
    // Comments before the comma have to be taken while it is still current; after the bump,
    // take_trailing finds those that follow it.
    p.take_before(d.meta);
    p.bump();
    d.comma = true;
  }
  d.meta.trailing = p.take_trailing();
  return d;
}

}  // namespace

bool is_net_keyword(const token::Token& t) { return kNetKeywords.contains(t); }

// Reads at least one declarator, and a comma always demands another, so a list cannot end in a
// comma.
List<ast::Declarator> parse_declarator_list(Parser& p, bool type_values) {
  ast::ListBuilder<ast::Declarator> list(p.arena());
  do {
    list.push_back(parse_declarator(p, type_values));
  } while (list.back().comma);
  return list.finish();
}

// Reads the prefix words in a loop, then an optional delay, the type and the declarators.
// Directives are accepted only after a qualifier and while no net type is set.
ast::DataDecl parse_data_decl(Parser& p) {
  ast::DataDecl decl;
  ast::ListBuilder<std::string_view> qualifiers(p.arena());
  ast::ListBuilder<ast::ListDirective> directives(p.arena());
  while (true) {
    // A net keyword is printed before the qualifiers: one written after a
    // directive among them could not be put back where it stood.
    if (is_net_keyword(p.cur()) && directives.empty()) {
      decl.net_type = p.keep(p.bump().text);
    } else if (kQualifiers.contains(p.cur())) {
      bool is_virtual = p.at_kw("virtual");
      qualifiers.push_back(p.keep(p.bump().text));
      // "interface" counts as a qualifier only directly after "virtual"; the pair is stored as two
      // entries, which also raises the index given to later directives.
      if (is_virtual && p.at_kw("interface")) qualifiers.push_back(p.keep(p.bump().text));
    } else if (qualifiers.empty() || decl.net_type ||
               !p.take_head_directives(directives, qualifiers.size())) {
      // Reached on the first token that is no prefix word and no acceptable directive; it is left
      // for the type reader.
      break;
    }
  }
  decl.qualifiers = qualifiers.finish();
  decl.qualifier_directives = directives.finish();
  // Without a net keyword a "#" is not consumed here.
  if (decl.net_type && p.eat_sym("#")) decl.delay = p.parse_delay_value();
  decl.data_type = p.parse_opt_data_type();
  decl.declarators = parse_declarator_list(p, false);
  p.expect_sym(";");
  return decl;
}

ast::Typedef parse_typedef(Parser& p) {
  p.expect_kw("typedef");
  // The forward class kind is the default, so the "class" branch can return with just a name; the
  // other branches replace it and go on to the shared name and dimensions.
  ast::Typedef def{ast::typedef_kind::ForwardClass{}, {}, {}, {}};
  if (p.at_kw("enum")) {
    def.kind = ast::typedef_kind::Enum{p.parse_enum_type()};
  } else if (p.eat_kw("class")) {
    ast::Name name = p.expect_name();
    p.expect_sym(";");
    def.name = name.text;
    def.name_range = name.range;
    return def;
  } else if (p.at_kw("struct") || p.at_kw("union")) {
    def.kind = ast::typedef_kind::Struct{p.parse_struct_type()};
  } else {
    def.kind = ast::typedef_kind::Type{p.parse_opt_data_type()};
  }
  ast::Name name = p.expect_name();
  def.name = name.text;
  def.name_range = name.range;
  def.dims = p.parse_dims();
  p.expect_sym(";");
  return def;
}

}  // namespace vlog_parser::parser
