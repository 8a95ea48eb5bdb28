// Dumps of packages, exports, functions, tasks, lets, classes and clocking
// blocks.

#include "support/overloaded.h"
#include "vlog_parser/dump/internal/dump_stmt.h"
#include "vlog_parser/dump/internal/dump_sv_item.h"
#include "vlog_parser/dump/internal/dump_writer.h"

namespace vlog_parser::dump {

namespace {

using detail::opt;
using detail::r;
using detail::Writer;
using parser::quote;

// Must keep the same output form as the private label() of StmtWriter in dump_stmt.cpp: quoted
// text, then the range, and no line at all without text.
void label(Writer& w, std::string_view role, std::optional<std::string_view> text,
           std::optional<ast::TextRange> range) {
  if (text) w.line(role, quote(*text) + " " + r(range.value_or(ast::TextRange{})));
}

// Writes the payloads of the larger SystemVerilog items. Nested items go back to the tree dump
// through Writer::items, while statements, import paths, parameter lists and sensitivity lists are
// first rendered as strings at depth 0 and then indented by Writer::embed.
class SvItemWriter {
 public:
  explicit SvItemWriter(Writer& w) : w_(w) {}

  void items(ast::List<ast::Item> list) { w_.items(list); }

  // The nested items are written at the same depth as the name and keyword lines; only their own
  // contents go deeper.
  void package(const ast::item::Package& pkg) {
    w_.text("keyword", pkg.keyword);
    w_.line("name", quote(pkg.name) + " " + r(pkg.name_range));
    items(pkg.items);
    w_.comments("end", pkg.end_comments);
    label(w_, "end_label", pkg.end_label, pkg.end_label_range);
  }

  void export_decl(const ast::Export& e) {
    std::visit(support::overloaded{
                   [&](const ast::export_kind::Dpi& d) {
                     w_.line("export", "Dpi linkage=" + quote(d.linkage) + " kind=" + quote(d.kind));
                     Writer::Nest n(w_);
                     w_.name("name", d.name);
                     if (d.c_name) w_.name("c_name", *d.c_name);
                   },
                   [&](const ast::export_kind::Package& pkg) {
                     w_.line("export", "Package");
                     Writer::Nest n(w_);
                     // This is the string-returning import_paths. The empty role keeps its first
                     // line unprefixed, and the open Nest places the paths below `export:
                     // Package`.
                     w_.embed("", import_paths(pkg.paths));
                   },
               },
               e);
  }

  // Serves both functions and tasks, so the parts that only some of them have, such as a return
  // type, scope or DPI data, are tested before writing. Lines mostly follow source order, with the
  // DPI and prototype details last.
  void subroutine(const ast::item::Subroutine& s) {
    for (std::string_view q : s.qualifiers) w_.text("qualifier", q);
    w_.directives(s.qualifier_directives);
    for (std::string_view l : s.lifetime) w_.text("lifetime", l);
    if (s.return_type != nullptr) w_.data_type("return_type", *s.return_type);
    if (s.scope) w_.text("scope", *s.scope);
    w_.line("name", quote(s.name) + " " + r(s.name_range));
    // Recorded apart from the arguments, because an empty argument list writes no lines and could
    // not show whether parentheses were present.
    if (s.port_parens) w_.line("", "port_parens");
    args(s.ports);
    // Each body statement is rendered on its own, so each one gets the "stmt" role on its first
    // line.
    for (const ast::Stmt& st : s.body) w_.embed("stmt", dump::stmt(st));
    w_.comments("end", s.end_comments);
    label(w_, "end_label", s.end_label, s.end_label_range);
    if (s.semicolon) w_.line("", "semicolon");
    if (s.dpi != nullptr) dpi(*s.dpi);
    if (s.prototype) w_.line("", "prototype");
  }

  void let(const ast::item::LetDecl& l) {
    w_.line("name", quote(l.name) + " " + r(l.name_range));
    if (l.port_parens) w_.line("", "port_parens");
    args(l.ports);
    w_.expr("expr", l.expr);
  }

  void class_decl(const ast::item::Class& c) {
    for (std::string_view q : c.qualifiers) w_.text("qualifier", q);
    w_.directives(c.qualifier_directives);
    if (c.lifetime) w_.text("lifetime", *c.lifetime);
    w_.line("name", quote(c.name) + " " + r(c.name_range));
    w_.comments("before_params", c.before_params);
    // Directives or comments alone are enough to open this section; testing only the parameter
    // list would drop them from the dump when no list is present.
    if (c.params || !c.param_directives.empty() || !c.param_comments.empty()) {
      w_.embed("params", param_port_list({c.params, c.param_directives, c.param_comments}));
    }
    if (c.extends != nullptr) extends(*c.extends);
    for (const ast::Name& n : c.implements) w_.name("implements", n);
    items(c.items);
    w_.comments("end", c.end_comments);
    if (c.end_label) w_.name("end_label", *c.end_label);
  }

  void clocking(const ast::item::Clocking& c) {
    if (c.is_default) w_.line("", "default");
    // An unnamed clocking block writes no name line, since label() skips absent text.
    label(w_, "name", c.name, c.name_range);
    if (c.event != nullptr) w_.embed("event", dump::sens_list(*c.event));
    for (const ast::ClockingItem& item : c.items) clocking_item(item);
    w_.comments("end", c.end_comments);
    label(w_, "end_label", c.end_label, c.end_label_range);
    if (c.has_body) w_.line("", "has_body");
  }

 private:
  void dpi(const ast::DpiImport& d) {
    w_.line("dpi", "linkage=" + quote(d.linkage) + opt("property", d.property));
    Writer::Nest n(w_);
    if (d.c_name) w_.name("c_name", *d.c_name);
  }

  // The header carries two ranges, first the name's and then the whole argument's. With `input a`
  // starting at offset 4, the line reads `arg: "a" name 10..11 4..11 direction="input"`.
  void args(ast::List<ast::TfArg> list) {
    for (const ast::TfArg& a : list) {
      w_.line("arg",
              quote(a.name) + " name " + r(a.name_range) + " " + r(a.range) + opt("direction", a.direction));
      Writer::Nest n(w_);
      w_.meta(a.meta);
      // An argument with no written type has an empty data type, and its type line is left out.
      if (!a.data_type.empty()) w_.data_type("type", a.data_type);
      w_.dims(a.dims);
      w_.expr("default", a.default_value);
    }
  }

  void extends(const ast::ClassExtends& e) {
    w_.line("extends", quote(e.base) + " base " + r(e.base_range) + " " + r(e.range));
    Writer::Nest n(w_);
    w_.comments("before_params", e.before_params);
    // A list that is present but empty still writes `params: 0`, which keeps it distinct from a
    // base class with no parameter list.
    if (e.params) {
      w_.line("params", fmt::format("{}", e.params->size()));
      // A second level puts the connections below the count line. It closes with this block, so
      // the directives after it return to the level of before_params.
      Writer::Nest m(w_);
      for (const ast::Connection& c : *e.params) connection(c);
    }
    w_.directives(e.param_directives);
  }

  void connection(const ast::Connection& c) {
    w_.line("conn",
            quote(c.name) + " name " + r(c.name_range) + " " + r(c.range) + (c.comma ? " comma" : ""));
    Writer::Nest n(w_);
    w_.meta(c.meta);
    w_.expr("value", c.value);
    w_.comments("end", c.end_comments);
  }

  // The range and meta belong to the item while the variant holds only what differs, so both
  // handlers read from `item` as well as from their own alternative.
  void clocking_item(const ast::ClockingItem& item) {
    std::visit(support::overloaded{
                   [&](const ast::clocking_item::Signals& s) {
                     w_.line("clocking_item",
                             "Signals " + quote(s.direction) + opt("skew", s.skew) + " " + r(item.range));
                     Writer::Nest n(w_);
                     w_.meta(item.meta);
                     for (const ast::Name& name : s.names) w_.name("name", name);
                   },
                   [&](const ast::clocking_item::Default& d) {
                     w_.line("clocking_item", "Default" + opt("input", d.input) + opt("output", d.output) +
                                                  " " + r(item.range));
                     Writer::Nest n(w_);
                     w_.meta(item.meta);
                   },
               },
               item.kind);
  }

  Writer& w_;
};

}  // namespace

// The kinds handled here do not overlap with those of item_payload, so for one item at most one of
// the two functions appends anything.
void sv_item_payload(std::string& out, const ast::ItemKind& kind, int depth) {
  Writer w(out, depth);
  SvItemWriter sw(w);
  ast::visit(support::overloaded{
                 [&](const ast::item::Package& p) { sw.package(p); },
                 [&](const ast::item::Export& e) { sw.export_decl(e.decl); },
                 [&](const ast::item::Function& f) { sw.subroutine(f.sub); },
                 [&](const ast::item::Task& t) { sw.subroutine(t.sub); },
                 [&](const ast::item::LetDecl& l) { sw.let(l); },
                 [&](const ast::item::Class& c) { sw.class_decl(c); },
                 [&](const ast::item::Clocking& c) { sw.clocking(c); },
                 [&](const auto&) {},
             },
             kind);
}

}  // namespace vlog_parser::dump
