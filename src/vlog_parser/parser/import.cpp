// Package import lists and package paths.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

// A name, or "*" with the range of its token when allowed.
ast::Name name_or_star(Parser& p, bool star_allowed) {
  if (!star_allowed || !p.at_sym("*")) return p.expect_name();
  token::Token star = p.bump();
  return {p.keep(star.text), {star.start, star.end}};
}

}  // namespace

List<ast::ImportPath> parse_import_list(Parser& p) {
  p.expect_kw("import");
  List<ast::ImportPath> paths = parse_package_paths(p, false);
  p.expect_sym(";");
  return paths;
}

List<ast::ImportPath> parse_package_paths(Parser& p, bool allow_wildcard_package) {
  ast::ListBuilder<ast::ImportPath> paths(p.arena());
  do {
    ast::Name package = name_or_star(p, allow_wildcard_package);
    p.expect_sym("::");
    paths.push_back({package, name_or_star(p, true)});
  } while (p.eat_sym(","));
  return paths.finish();
}

}  // namespace vlog_parser::parser
