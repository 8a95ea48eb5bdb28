// Classes: header with parameters, base class and implemented interfaces,
// body and end label.

#include <string>

#include "vlog_parser/parser/internal/item_readers.h"
#include "vlog_parser/parser/internal/sv_item_readers.h"

namespace vlog_parser::parser {

namespace {

// The base's parameter values after "#(", the entries read like an
// instantiation's parameter values; stops before ")".
List<ast::Connection> parse_base_params(Parser& p, ast::ListBuilder<ast::ListDirective>& directives) {
  ast::ListBuilder<ast::Connection> entries(p.arena());
  p.take_list_directives(directives, 0);
  // Even an empty list can hold directives, which were read above with entry index 0.
  if (p.at_sym(")")) {
    p.take_last_entry_before_close(nullptr, directives, 0);
    return entries.finish();
  }
  while (true) {
    entries.push_back(parse_connection(p));
    ast::Connection& entry = entries.back();
    if (p.at_sym(",")) {
      p.take_before(entry.meta);
      p.bump();
      entry.comma = true;
      // A trailing comment that the entry already has is kept; only otherwise is one looked for
      // after the comma.
      if (!entry.meta.trailing) entry.meta.trailing = p.take_trailing();
    }
    // The entry count records where the directives stand: those read after the second entry get
    // index 2.
    bool took = p.take_list_directives(directives, entries.size());
    // Directives can separate entries just as a comma can, so the list goes on after either one.
    // It ends here when neither follows, or below when directives lead up to the closing
    // parenthesis.
    if (!entry.comma && !took) break;
    if (took && p.at_sym(")")) break;
  }
  // The loop has pushed at least one entry by now, so back() is valid.
  p.take_last_entry_before_close(&entries.back().meta, directives, entries.size());
  return entries.finish();
}

const ast::ClassExtends* parse_extends(Parser& p) {
  ast::ClassExtends ext;
  // The range starts at the consumed `extends` keyword, not at the base name.
  std::uint32_t start = p.bump().start;
  ast::Name base = parse_scoped_name(p);
  ext.base = base.text;
  ext.base_range = base.range;
  if (p.at_sym("#")) {
    // Taken before the "#" is consumed, so these comments stay with the place before the
    // parameters.
    ext.before_params = p.take_dangling();
    p.bump();
    p.expect_sym("(");
    ast::ListBuilder<ast::ListDirective> directives(p.arena());
    ext.params = parse_base_params(p, directives);
    ext.param_directives = directives.finish();
    p.expect_sym(")");
  }
  ext.range = p.range_from(start);
  // The local value is handed to the parser's make, because the class keeps a pointer that must
  // outlive this call.
  return p.make<ast::ClassExtends>(ext);
}

List<ast::Name> parse_implements(Parser& p) {
  ast::ListBuilder<ast::Name> names(p.arena());
  // Without the keyword the list is empty; with it, at least one name is required, and another
  // after each comma.
  if (!p.eat_kw("implements")) return names.finish();
  do {
    names.push_back(parse_scoped_name(p));
  } while (p.eat_sym(","));
  return names.finish();
}

void parse_class_header(Parser& p, ast::item::Class& c) {
  MemberPrefix prefix = take_member_prefix(p);
  c.qualifiers = prefix.words;
  c.qualifier_directives = prefix.directives;
  p.expect_kw("class");
  if (p.at_kw("static") || p.at_kw("automatic")) c.lifetime = p.keep(p.bump().text);
  ast::Name name = p.expect_name();
  c.name = name.text;
  c.name_range = name.range;
  if (p.at_sym("#")) c.before_params = p.take_dangling();
  // Called whether or not a "#" follows, so a class without parameters takes this path too.
  ParamPortList params = parse_param_port_list(p);
  c.params = params.params;
  c.param_directives = params.directives;
  c.param_comments = params.comments;
  if (p.at_kw("extends")) c.extends = parse_extends(p);
  c.implements = parse_implements(p);
  p.expect_sym(";");
}

}  // namespace

ast::item::Class parse_class(Parser& p) {
  ast::item::Class c;
  parse_class_header(p, c);
  ast::ListBuilder<ast::Item> items(p.arena());
  while (!p.at_body_end("endclass")) items.push_back(p.item_or_recover());
  c.items = items.finish();
  // Comments between the last member and `endclass` belong to no item, so they are collected
  // before the closer is consumed.
  c.end_comments = p.take_dangling();
  p.expect_closer("endclass");
  c.end_label = parse_label(p);
  return c;
}

ast::Name parse_scoped_name(Parser& p) {
  ast::Name first = p.expect_name();
  if (!p.at_sym("::")) return first;
  // Collects the name without any blanks or comments around "::", for comparison with the source
  // below.
  std::string joined(first.text);
  while (p.eat_sym("::")) {
    joined += "::";
    joined += p.expect_name().text;
  }
  ast::TextRange range = p.range_from(first.range.start);
  std::string_view written = p.source().substr(range.start, range.end - range.start);
  // `pkg::C` matches the source and stays a view into it. `pkg :: C` does not, so "pkg::C" is
  // copied into the arena, as the local string dies here; the range still covers the text as
  // written.
  return {written == joined ? written : p.arena().copy(std::string_view(joined)), range};
}

}  // namespace vlog_parser::parser
