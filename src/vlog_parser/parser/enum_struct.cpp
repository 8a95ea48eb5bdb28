// The bodies of enumeration, structure and union types, with the comments
// around their members and the directives between enumeration members.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

// Works like a declarator: comments before the comma go to before_sep, and only what follows it
// becomes the trailing comment.
ast::EnumMember parse_enum_member(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::EnumMember m;
  m.meta = p.take_meta();
  ast::Name name = p.expect_name();
  m.name = name.text;
  m.name_range = name.range;
  if (p.eat_sym("=")) m.value = p.parse_implication();
  m.range = p.range_from(start);
  if (p.at_sym(",")) {
    p.take_before(m.meta);
    p.bump();
    m.comma = true;
  }
  m.meta.trailing = p.take_trailing();
  return m;
}

// The trailing comment is taken after the ";", once the declarators have had their chance at
// comments before it.
ast::StructMember parse_struct_member(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::StructMember m;
  m.meta = p.take_meta();
  m.data_type = p.parse_opt_data_type();
  m.declarators = parse_declarator_list(p, false);
  p.expect_sym(";");
  m.range = p.range_from(start);
  m.meta.trailing = p.take_trailing();
  return m;
}

}  // namespace

ast::EnumType Parser::parse_enum_type() {
  expect_kw("enum");
  ast::EnumType type;
  if (!at_sym("{")) {
    ast::DataType base = parse_type_ref();
    // The base is stored only when a type was really read, so an enum without one keeps the
    // member's default.
    if (!base.empty()) type.base = make<ast::DataType>(base);
  }
  expect_sym("{");
  ast::ListBuilder<ast::ListDirective> directives(*arena_);
  take_list_directives(directives, 0);
  ast::ListBuilder<ast::EnumMember> members(*arena_);
  while (true) {
    members.push_back(parse_enum_member(*this));
    // The directives get the number of members read so far as their index; those taken before the
    // first member have 0.
    bool took = take_list_directives(directives, members.size());
    // Directives let the list go on even without a comma.
    if (!members.back().comma && !took) break;
    // After a comma, only directives allow the list to close: "A," followed by a directive and "}"
    // ends here, while "A, }" goes round again and expects a name.
    if (took && at_sym("}")) break;
  }
  type.members = members.finish();
  type.directives = directives.finish();
  type.end_comments = take_dangling();
  expect_sym("}");
  return type;
}

// The first token is taken as the keyword unchecked, so the caller must stand on "struct" or
// "union".
ast::StructType Parser::parse_struct_type() {
  ast::StructType type;
  type.keyword = keep(bump().text);
  type.packed = eat_kw("packed");
  if (at_kw("signed") || at_kw("unsigned")) type.signing = keep(bump().text);
  expect_sym("{");
  ast::ListBuilder<ast::StructMember> members(*arena_);
  while (!at_sym("}") && !at_eof()) members.push_back(parse_struct_member(*this));
  type.members = members.finish();
  type.end_comments = take_dangling();
  expect_sym("}");
  return type;
}

}  // namespace vlog_parser::parser
