// Functions and tasks: member qualifiers, headers with scoped names and
// formal arguments, bodies, prototypes and DPI imports.

#include <algorithm>
#include <array>
#include <string>

#include "vlog_parser/parser/internal/sv_item_readers.h"

namespace vlog_parser::parser {

namespace {

// `automatic` and `static` count as qualifiers only in front of the keyword; parse_subroutine_head
// reads those after it into the lifetime list.
constexpr std::array<std::string_view, 11> kMemberQualifiers = {"var",     "pure",      "rand",     "local",
                                                                "randc",   "const",     "extern",   "static",
                                                                "virtual", "protected", "automatic"};

bool is_arg_direction(const Token& t) {
  return Parser::is_kw(t, "ref") || Parser::is_kw(t, "output") || Parser::is_kw(t, "input") ||
         Parser::is_kw(t, "inout");
}

bool has_word(List<std::string_view> words, std::string_view w) {
  for (std::string_view x : words) {
    if (x == w) return true;
  }
  return false;
}

// `const ref` as one direction: a view of the source when written with one
// blank, else a joined copy.
std::string_view take_const_ref(Parser& p) {
  // Both bumps are unchecked, since parse_tf_arg has already matched `const` and `ref`.
  Token first = p.bump();
  Token second = p.bump();
  std::string_view src = p.source();
  std::string_view written = src.substr(first.start, second.end - first.start);
  // The literal has static storage, so the view stays valid without an arena copy.
  return written == "const ref" ? written : std::string_view("const ref");
}

ast::TfArg parse_tf_arg(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::TfArg arg;
  arg.meta = p.take_meta();
  if (is_arg_direction(p.cur())) {
    arg.direction = p.keep(p.bump().text);
  } else if (p.at_kw("const") && Parser::is_kw(p.nth(1), "ref")) {
    arg.direction = take_const_ref(p);
  }
  // Direction and type are both optional. In `input a` the identifier has no name after it, so it
  // is left for expect_name; in `input foo_t a` it becomes the type.
  arg.data_type = p.parse_opt_data_type();
  ast::Name name = p.expect_name();
  arg.name = name.text;
  arg.name_range = name.range;
  arg.dims = p.parse_dims();
  if (p.eat_sym("=")) arg.default_value = p.parse_implication();
  arg.range = p.range_from(start);
  return arg;
}

// The parts of a function and a task header after the keyword and (for a
// function) the return type, then the body of a definition.
void parse_subroutine_rest(Parser& p, ast::item::Subroutine& sub, std::string_view closer) {
  MethodName name = parse_method_name(p);
  sub.scope = name.scope;
  sub.name = name.name.text;
  sub.name_range = name.name.range;
  // Recorded separately because parse_tf_ports returns the same empty list for `f;` and `f();`.
  sub.port_parens = p.at_sym("(");
  sub.ports = parse_tf_ports(p);
  p.expect_sym(";");
  // A prototype ends at the ";" of its header. Reading on would take the following items for its
  // body and look for a closer that belongs to something else.
  if (sub.prototype) return;
  TfBody body = parse_tf_body(p, closer);
  sub.body = body.stmts;
  sub.end_comments = body.end_comments;
  if (body.end_label) {
    sub.end_label = body.end_label->text;
    sub.end_label_range = body.end_label->range;
  }
  sub.semicolon = p.eat_sym(";");
}

// Qualifiers, the keyword and its lifetimes.
ast::item::Subroutine parse_subroutine_head(Parser& p, std::string_view keyword, const ast::DpiImport* dpi) {
  ast::item::Subroutine sub;
  MemberPrefix prefix = take_member_prefix(p);
  sub.qualifiers = prefix.words;
  sub.qualifier_directives = prefix.directives;
  sub.dpi = dpi;
  // Three things make a declaration bodiless: a DPI import, `pure` or `extern`. The qualifiers
  // must be read before this test.
  sub.prototype = dpi != nullptr || has_word(sub.qualifiers, "pure") || has_word(sub.qualifiers, "extern");
  p.expect_kw(keyword);
  ast::ListBuilder<std::string_view> lifetime(p.arena());
  while (p.at_kw("automatic") || p.at_kw("static")) lifetime.push_back(p.keep(p.bump().text));
  sub.lifetime = lifetime.finish();
  return sub;
}

}  // namespace

bool is_member_qualifier(const Token& t) {
  // The kind is tested first, so a token of another kind with the same spelling is no qualifier.
  if (t.kind != TokenKind::Keyword) return false;
  return std::find(kMemberQualifiers.begin(), kMemberQualifiers.end(), t.text) != kMemberQualifiers.end();
}

// Collects qualifiers and the directives written among them. A directive's index is the number of
// qualifiers before it: in "static, `define, virtual" it is 1. Directives ahead of the first
// qualifier are left unread, as they do not belong to the declaration's head.
MemberPrefix take_member_prefix(Parser& p) {
  ast::ListBuilder<std::string_view> words(p.arena());
  ast::ListBuilder<ast::ListDirective> directives(p.arena());
  while (true) {
    if (is_member_qualifier(p.cur())) {
      words.push_back(p.keep(p.bump().text));
    } else if (words.empty() || !p.take_head_directives(directives, words.size())) {
      break;
    }
  }
  return {words.finish(), directives.finish()};
}

ast::item::Function parse_function_decl(Parser& p, const ast::DpiImport* dpi) {
  ast::item::Subroutine sub = parse_subroutine_head(p, "function", dpi);
  // An identifier directly before "(" or ";" is the function's own name, so no type is looked for.
  // `C::f()` does not pass this test, but at_typed_declarator finds no name after the path, the
  // type stays empty, and parse_method_name still sees the whole of `C::f`.
  bool name_next =
      p.cur().kind == TokenKind::Ident && (Parser::is_sym(p.nth(1), "(") || Parser::is_sym(p.nth(1), ";"));
  if (!name_next) {
    ast::DataType type = p.parse_opt_data_type();
    if (!type.empty()) sub.return_type = p.make<ast::DataType>(type);
  }
  parse_subroutine_rest(p, sub, "endfunction");
  return {sub};
}

ast::item::Task parse_task_decl(Parser& p, const ast::DpiImport* dpi) {
  ast::item::Subroutine sub = parse_subroutine_head(p, "task", dpi);
  parse_subroutine_rest(p, sub, "endtask");
  return {sub};
}

// The last name of the path is the method and all names before it form the scope. For `a::b::f`
// the loop moves "a" and then "b" into joined, leaving f as the name and the scope range ending
// after b.
MethodName parse_method_name(Parser& p) {
  MethodName out;
  out.name = p.expect_name();
  if (!p.at_sym("::")) return out;
  std::uint32_t scope_start = out.name.range.start;
  std::uint32_t scope_end = scope_start;
  std::string joined;
  while (p.eat_sym("::")) {
    if (!joined.empty()) joined += "::";
    joined += out.name.text;
    scope_end = out.name.range.end;
    out.name = p.expect_name();
  }
  std::string_view written = p.source().substr(scope_start, scope_end - scope_start);
  // A path written without blanks is a view of the source. Otherwise the joined text goes to the
  // arena, because the local string dies on return.
  out.scope = written == joined ? written : p.arena().copy(std::string_view(joined));
  return out;
}

// Missing parentheses and `()` both give an empty list. After a comma another argument is
// required, so `(input a,)` fails on the missing name.
List<ast::TfArg> parse_tf_ports(Parser& p) {
  ast::ListBuilder<ast::TfArg> args(p.arena());
  if (!p.eat_sym("(")) return args.finish();
  if (p.eat_sym(")")) return args.finish();
  while (true) {
    ast::TfArg arg = parse_tf_arg(p);
    bool comma = false;
    if (p.at_sym(",")) {
      // What stands before the comma is taken while the comma is still unread; trailing comments
      // are taken only after it, so that a comment behind `a,` stays with a rather than moving to
      // the next argument.
      p.take_before(arg.meta);
      comma = p.eat_sym(",");
    }
    arg.meta.trailing = p.take_trailing();
    args.push_back(arg);
    if (!comma) break;
  }
  p.expect_sym(")");
  return args.finish();
}

TfBody parse_tf_body(Parser& p, std::string_view closer) {
  TfBody body;
  ast::ListBuilder<ast::Stmt> stmts(p.arena());
  while (!p.at_body_end(closer)) stmts.push_back(stmt_or_recover(p));
  body.stmts = stmts.finish();
  // Comments after the last statement must be collected before the closer is consumed.
  body.end_comments = p.take_dangling();
  p.expect_closer(closer);
  body.end_label = parse_label(p);
  return body;
}

ast::ItemKind parse_dpi_import(Parser& p) {
  p.expect_kw("import");
  ast::DpiImport dpi;
  dpi.linkage = expect_dpi_linkage(p);
  if (p.at_kw("pure")) {
    dpi.property = p.keep(p.bump().text);
  } else if (p.cur().kind == TokenKind::Ident && p.cur().text == "context" &&
             !Parser::is_sym(p.nth(1), "=")) {
    dpi.property = p.keep(p.bump().text);
  }
  dpi.c_name = parse_dpi_c_identifier(p);
  // The declaration keeps this pointer, so it must not refer to the local dpi. Being non-null, it
  // also marks the function or task as a prototype, which stops at its ";".
  const ast::DpiImport* part = p.make<ast::DpiImport>(dpi);
  if (p.at_kw("task")) return p.box(parse_task_decl(p, part));
  return p.box(parse_function_decl(p, part));
}

}  // namespace vlog_parser::parser
