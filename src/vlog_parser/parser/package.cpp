// Packages, export declarations and the DPI linkage that exports and imports
// share.

#include "vlog_parser/parser/internal/sv_item_readers.h"

namespace vlog_parser::parser {

ast::item::Package parse_package(Parser& p) {
  ast::item::Package pkg;
  pkg.keyword = p.keep(p.bump().text);
  ast::Name name = p.expect_name();
  pkg.name = name.text;
  pkg.name_range = name.range;
  p.expect_sym(";");
  ast::ListBuilder<ast::Item> items(p.arena());
  p.read_body_items(items, "endpackage");
  pkg.items = items.finish();
  // Taken before the closer is read, so that comments left over after the last item stay with the
  // package instead of moving on past `endpackage`.
  pkg.end_comments = p.take_dangling();
  p.expect_closer("endpackage");
  if (std::optional<ast::Name> label = parse_label(p)) {
    pkg.end_label = label->text;
    pkg.end_label_range = label->range;
  }
  return pkg;
}

namespace {

ast::export_kind::Dpi parse_dpi_export(Parser& p) {
  ast::export_kind::Dpi dpi;
  dpi.linkage = expect_dpi_linkage(p);
  dpi.c_name = parse_dpi_c_identifier(p);
  // `fail` throws, so the bump below, which would take whatever token is there, only ever stores
  // one of these two words in `kind`.
  if (!p.at_kw("function") && !p.at_kw("task")) p.fail("expected `function` or `task` in a DPI export");
  dpi.kind = p.keep(p.bump().text);
  dpi.name = p.expect_name();
  p.expect_sym(";");
  return dpi;
}

}  // namespace

ast::Export parse_export(Parser& p) {
  p.expect_kw("export");
  if (p.cur().kind == TokenKind::StringLit) return parse_dpi_export(p);
  List<ast::ImportPath> paths = parse_package_paths(p, true);
  p.expect_sym(";");
  return ast::export_kind::Package{paths};
}

std::string_view expect_dpi_linkage(Parser& p) {
  if (p.cur().kind != TokenKind::StringLit) p.fail("expected a DPI linkage spec string");
  return p.keep(p.bump().text);
}

std::optional<ast::Name> parse_dpi_c_identifier(Parser& p) {
  // Looks two tokens ahead and consumes nothing unless both match: `c_add = function add;` gives
  // `c_add`, while in `function add;` the second token is no `=`, so the keyword is left for the
  // caller.
  if (p.cur().kind != TokenKind::Ident || !Parser::is_sym(p.nth(1), "=")) return std::nullopt;
  ast::Name name = p.expect_name();
  p.bump();
  return name;
}

}  // namespace vlog_parser::parser
