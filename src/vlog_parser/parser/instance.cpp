// Instantiations of modules, interfaces and programs with their parameter
// values, instance arrays and ordered or named connections.

#include <vector>

#include "vlog_parser/parser/internal/item_readers.h"

namespace vlog_parser::parser {

namespace {

// After an entry of a parameter, named or ordered list: its comma and the
// directives that follow. False when the list ends here.
template <typename Entry>
bool list_step(Parser& p, Entry& entry, ast::ListBuilder<ast::ListDirective>& directives,
               std::uint32_t count) {
  if (p.at_sym(",")) {
    // Runs while the comma is still current, so that comments on either side of it end up in
    // before_sep and trailing respectively.
    p.take_before(entry.meta);
    p.bump();
    entry.comma = true;
    entry.meta.trailing = p.take_trailing();
  }
  bool took = p.take_list_directives(directives, count);
  // Directives continue the list even without a comma after the entry.
  if (!entry.comma && !took) return false;
  // A list may end in directives: after "a," and a directive, a ")" closes it. A comma directly
  // before ")" does not stop the list, and another entry is read.
  return !(took && p.at_sym(")"));
}

// Entries read by `parse_connection` up to the closing ")" (not consumed).
List<ast::Connection> parse_connection_list(Parser& p, ast::ListBuilder<ast::ListDirective>& directives) {
  ast::ListBuilder<ast::Connection> entries(p.arena());
  do {
    entries.push_back(parse_connection(p));
  } while (list_step(p, entries.back(), directives, entries.size()));
  // The do loop has read at least one entry, so back() is valid here.
  p.take_last_entry_before_close(&entries.back().meta, directives, entries.size());
  return entries.finish();
}

// An omitted connection, as in "(a, , b)", keeps its place with a null expression.
ast::OrderedConn parse_ordered_conn(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::OrderedConn conn;
  conn.meta = p.take_meta();
  if (!p.at_sym(",") && !p.at_sym(")")) conn.expr = p.parse_implication();
  conn.range = p.range_from(start);
  // No token was read for an omitted connection, so its range is made empty at the place where it
  // would stand.
  if (conn.expr == nullptr) conn.range = {start, start};
  return conn;
}

ast::connections::Ordered parse_ordered_list(Parser& p, ast::ListBuilder<ast::ListDirective>& directives) {
  ast::ListBuilder<ast::OrderedConn> entries(p.arena());
  do {
    entries.push_back(parse_ordered_conn(p));
  } while (list_step(p, entries.back(), directives, entries.size()));
  p.take_last_entry_before_close(&entries.back().meta, directives, entries.size());
  return {entries.finish()};
}

// The first token after any attributes is "." in a named list. A macro
// standing as an entry of its own (`` `CONNS, .a(a) ``) may expand to
// connections of either kind, so the entry after it decides.
bool at_named_list(const Parser& p) {
  // Only peeks; nothing is consumed. For a macro, a comma and then ".a(a)", k moves from 0 to 2
  // and finds the dot. A macro without a comma after it is not skipped, since it may begin an
  // expression.
  std::size_t k = 0;
  while (p.nth(k).is_macro() && Parser::is_sym(p.nth(k + 1), ",")) k += 2;
  while (p.nth(k).kind == TokenKind::Attribute) ++k;
  return Parser::is_sym(p.nth(k), ".");
}

ast::Instance parse_instance(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::Instance inst;
  inst.meta = p.take_meta();
  ast::Name name = p.expect_name();
  inst.name = name.text;
  inst.name_range = name.range;
  inst.dims = p.parse_dims();
  // Comments between the name and "(" would otherwise pass to the first connection.
  if (p.at_sym("(")) inst.before_connections = p.take_dangling();
  p.expect_sym("(");
  ast::ListBuilder<ast::ListDirective> directives(p.arena());
  p.take_list_directives(directives, 0);
  if (p.at_sym(")")) {
    // "()" shows neither kind of list and is stored as an ordered one without entries.
    inst.connections = ast::connections::Ordered{};
  } else if (at_named_list(p)) {
    inst.connections = ast::connections::Named{parse_connection_list(p, directives)};
  } else {
    inst.connections = parse_ordered_list(p, directives);
  }
  p.expect_sym(")");
  // Finished only now because the list readers above keep adding to the same builder.
  inst.connection_directives = directives.finish();
  inst.range = p.range_from(start);
  return inst;
}

// "name" or "pkg::name" as written, with its range.
void parse_module_name(Parser& p, ast::Instantiation& out) {
  std::uint32_t start = p.cur().start;
  ast::Name first = p.expect_name();
  if (!p.at_sym("::")) {
    // A plain name is used as read; only a name with "::" has its parts joined into a new text.
    out.module = first.text;
  } else {
    std::vector<ast::Name> parts{first};
    while (p.eat_sym("::")) parts.push_back(p.expect_name());
    out.module = join_names(p, parts, "::");
  }
  out.module_range = p.range_from(start);
}

}  // namespace

// Reads the module name, optional parameter values, then one or more instances up to ";".
// Parameters share the connection reader with named port lists.
ast::Instantiation parse_instantiation(Parser& p) {
  ast::Instantiation out;
  parse_module_name(p, out);
  if (p.at_sym("#")) {
    out.before_params = p.take_dangling();
    p.bump();
    p.expect_sym("(");
    ast::ListBuilder<ast::ListDirective> directives(p.arena());
    p.take_list_directives(directives, 0);
    List<ast::Connection> params;
    if (!p.at_sym(")")) {
      params = parse_connection_list(p, directives);
    } else {
      // Without any parameter, comments before ")" can go only to a directive, so there is no
      // entry to pass; count 0 matches directives taken before the first entry.
      p.take_last_entry_before_close(nullptr, directives, 0);
    }
    p.expect_sym(")");
    out.params = params;
    out.param_directives = directives.finish();
  }
  ast::ListBuilder<ast::Instance> instances(p.arena());
  while (true) {
    instances.push_back(parse_instance(p));
    if (!p.at_sym(",")) break;
    // The reference is used up before the next push_back changes the list.
    ast::Instance& last = instances.back();
    p.take_before(last.meta);
    p.bump();
    last.meta.trailing = p.take_trailing();
  }
  out.instances = instances.finish();
  p.expect_sym(";");
  return out;
}

// Reads one entry in any of its forms: a plain value, ".*", ".name" or ".name(value)". Attributes
// before it are stored apart from the name.
ast::Connection parse_connection(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::Connection conn;
  conn.meta = p.take_meta();
  if (p.cur().kind == TokenKind::Attribute) {
    ast::ListBuilder<ast::RawText> attributes(p.arena());
    ast::ListBuilder<Comment> comments(p.arena());
    // set_leading below is given the whole list, so the builder starts with the comments already
    // taken; those found after each attribute follow in order.
    comments.append(conn.meta.leading());
    while (p.cur().kind == TokenKind::Attribute) {
      // A new mark for each attribute limits take_around to comments that turned up with that
      // attribute.
      std::size_t mark = p.mark();
      attributes.push_back(p.take_raw_text());
      comments.append(p.take_around(mark));
    }
    conn.meta.set_attributes(p.arena(), attributes.finish());
    conn.meta.set_leading(comments.finish());
  }
  if (!p.eat_sym(".")) {
    // An entry without a dot has no name, so the name range is empty at its start.
    conn.name_range = {start, start};
    conn.value = p.parse_expr_or_type();
  } else if (p.at_sym("*")) {
    token::Token star = p.bump();
    conn.name = p.keep(star.text);
    conn.name_range = {star.start, star.end};
    conn.range = p.range_from(start);
    return conn;  // its trailing comment is left to the list
  } else {
    ast::Name name = p.expect_name();
    conn.name = name.text;
    conn.name_range = name.range;
    // Without parentheses no value is assigned, while ".a()" gets an Empty one; this keeps the two
    // forms apart in the tree.
    if (p.at_sym("(")) {
      std::size_t mark = p.mark();
      std::uint32_t open = p.cur().start;
      p.bump();
      if (p.at_sym(")")) {
        List<Comment> inside = p.take_around(mark);
        p.bump();
        conn.value = p.expr_at(open, ast::expr::Empty{inside});
      } else {
        // Taken after "(" has been consumed, so comments already held at that point are not
        // counted among those that end the value.
        std::size_t value_mark = p.mark();
        conn.value = p.parse_expr_or_type();
        conn.end_comments = p.take_around(value_mark);
        p.expect_sym(")");
      }
    }
  }
  conn.range = p.range_from(start);
  conn.meta.trailing = p.take_trailing();
  return conn;
}

}  // namespace vlog_parser::parser
