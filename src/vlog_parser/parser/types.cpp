// Data types as written, dimensions, and the look-ahead that tells a
// declaration with a named type from other text.

#include <string>

#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

// Reads a type if one is there and leaves the cursor on the declared name. With no type name,
// signing and dimensions are still read, so `[7:0] x` gives a type holding only dims. For `x = 1`
// nothing is consumed and the result is empty.
ast::DataType Parser::parse_opt_data_type() {
  ast::DataType type;
  if (eat_kw("virtual")) type.virtual_interface = eat_kw("interface");
  if (at_kw("enum") || at_kw("struct") || at_kw("union")) {
    // Nested enumeration and structure types share the nesting limit.
    DepthGuard guard(*this);
    type.extra =
        at_kw("enum") ? make<ast::TypeExtra>(parse_enum_type()) : make<ast::TypeExtra>(parse_struct_type());
    // Signing and dimensions are not read here after an enum, struct or union.
    return type;
  }
  if (is_type_keyword(cur())) {
    type.name = keep(bump().text);
  } else if (cur().kind == TokenKind::Ident && at_typed_declarator()) {
    type = parse_type_name_tail(type);
  }
  if (at_kw("signed") || at_kw("unsigned")) type.signing = keep(bump().text);
  type.dims = parse_dims();
  return type;
}

// The "a::b::c" path of a named type and its optional "#( ... )" list.
ast::DataType Parser::parse_type_name_tail(ast::DataType type) {
  ast::Name first = expect_name();
  type.name = first.text;
  if (at_sym("::")) {
    std::string path(first.text);
    while (eat_sym("::")) {
      path += "::";
      path += expect_name().text;
    }
    std::string_view written =
        src_.substr(first.range.start, last_end(first.range.start) - first.range.start);
    // A path with blanks around "::" differs from the joined text and is copied to the arena,
    // since path is a local string.
    type.name = written == path ? written : arena_->copy(std::string_view(path));
  }
  if (at_sym("#") && is_sym(nth(1), "("))
    type.extra = make<ast::TypeExtra>(ast::TypeParams{parse_type_params()});
  return type;
}

// For places where a type may stand without a declared name. parse_opt_data_type leaves the `my_t`
// of `my_t)` unread because no identifier follows it; here such an identifier is taken as the type
// anyway.
ast::DataType Parser::parse_type_ref() {
  ast::DataType type = parse_opt_data_type();
  if (!type.empty() || cur().kind != TokenKind::Ident) return type;
  type = parse_type_name_tail(type);
  if (at_kw("signed") || at_kw("unsigned")) type.signing = keep(bump().text);
  type.dims = parse_dims();
  return type;
}

const Expr* Parser::parse_type_expr() {
  std::uint32_t start = cur().start;
  ast::DataType type = parse_type_ref();
  if (type.empty()) fail("expected identifier");
  return expr_at(start, ast::expr::Type{make<ast::DataType>(type)});
}

// `[]` gives Unsized, `[*]` gives Wildcard, `[3:0]` gives Bounds with 3 and 0, and `[8]` gives
// Bounds with 8 and a null second. A "*" not directly before "]" is handed to the expression
// parser.
List<ast::Dim> Parser::parse_dims() {
  ast::ListBuilder<ast::Dim> dims(*arena_);
  while (at_sym("[")) {
    std::uint32_t start = cur().start;
    bump();
    ast::DimKind kind = ast::dim::Unsized{};
    if (!eat_sym("]")) {
      if (at_sym("*") && is_sym(nth(1), "]")) {
        bump();
        kind = ast::dim::Wildcard{};
      } else {
        const Expr* first = parse_implication();
        const Expr* second = eat_sym(":") ? parse_implication() : nullptr;
        kind = ast::dim::Bounds{first, second};
      }
      expect_sym("]");
    }
    dims.push_back({kind, range_from(start)});
  }
  return dims.finish();
}

// Scans ahead without moving the cursor, which must be on an identifier. For `p::t #(4) [1:0] x`
// it steps over the path, the parameter list and the brackets, and finds x: true. For `a[0] = 1`
// it meets "=" after the brackets: false.
bool Parser::at_typed_declarator() {
  const auto& toks = tokens_->tokens();
  std::size_t j = pos_ + 1;
  while (j < toks.size() && is_sym(toks[j], "::")) j += 2;
  if (j + 1 < toks.size() && is_sym(toks[j], "#") && is_sym(toks[j + 1], "(")) {
    j = scan_matching(j + 1, '(', ')');
  }
  while (j < toks.size() && is_sym(toks[j], "[")) {
    std::uint32_t close = matching(j);
    // An unclosed bracket matches up to the end-of-file token, and nothing can be declared after
    // that.
    if (toks[close].kind == TokenKind::Eof) return false;
    j = close + 1;
  }
  return j < toks.size() && toks[j].kind == TokenKind::Ident;
}

// parse_enum_type and parse_struct_type are in enum_struct.cpp.

}  // namespace vlog_parser::parser
