// Dumps of declarations, type bodies, parameters, ports and import paths.

#include "support/overloaded.h"
#include "vlog_parser/dump/internal/dump_stmt.h"
#include "vlog_parser/dump/internal/dump_writer.h"

namespace vlog_parser::dump {

using detail::r;
using detail::Writer;

namespace detail {

// Each head holds the name, the name's range, the range of the whole declarator and a mark if a
// comma was recorded. Metadata, dimensions and initializer are its children; a null init writes
// nothing.
void declarators(Writer& w, ast::List<ast::Declarator> list) {
  for (const ast::Declarator& d : list) {
    w.line("declarator", fmt::format("{} name {} {}{}", parser::quote(d.name), r(d.name_range), r(d.range),
                                     d.comma ? " comma" : ""));
    Writer::Nest n(w);
    w.meta(d.meta);
    w.dims(d.dims);
    w.expr("init", d.init);
  }
}

// Opens no Nest: the lines land at the depth the Writer already has, as children of whatever head
// the caller wrote. An unset net type and a null delay leave no line.
void data_decl(Writer& w, const ast::DataDecl& decl) {
  for (std::string_view q : decl.qualifiers) w.text("qualifier", q);
  w.directives(decl.qualifier_directives);
  if (decl.net_type) w.text("net_type", *decl.net_type);
  w.expr("delay", decl.delay);
  w.data_type("type", decl.data_type);
  declarators(w, decl.declarators);
}

// Works in two passes over the same variant: the visit writes the head, then the member list is
// rendered apart and embedded. An enum's base type is written with the head, so it comes before
// the members.
void typedef_decl(Writer& w, const ast::Typedef& def) {
  std::visit(support::overloaded{
                 [&](const ast::typedef_kind::Type& t) { w.data_type("type", t.type); },
                 [&](const ast::typedef_kind::Enum& e) {
                   w.line("enum", "Enum");
                   Writer::Nest n(w);
                   if (e.type.base != nullptr) w.data_type("base", *e.type.base);
                 },
                 [&](const ast::typedef_kind::Struct& s) {
                   std::string head = "Struct " + parser::quote(s.type.keyword);
                   if (s.type.packed) head += " packed";
                   if (s.type.signing) head += " signing=" + parser::quote(*s.type.signing);
                   w.line("struct", head);
                 },
                 [&](const ast::typedef_kind::ForwardClass&) { w.line("class", "ForwardClass"); },
             },
             def.kind);
  // The bodies follow their heads, one level in.
  std::string body;
  // Rendered at depth 0 into a scratch string, because the real indentation is added when the text
  // is embedded below. At most one of these two tests succeeds, as a variant holds one
  // alternative.
  if (const auto* e = std::get_if<ast::typedef_kind::Enum>(&def.kind)) enum_body(body, e->type, 0);
  if (const auto* s = std::get_if<ast::typedef_kind::Struct>(&def.kind)) struct_body(body, s->type, 0);
  // Plain types and forward classes leave the body empty, and so does an enum or struct with
  // nothing to list; no embed takes place then.
  if (!body.empty()) {
    Writer::Nest n(w);
    w.embed("", body);
  }
  // The Nest above has closed, so the name is back at the depth of the head. It follows the body,
  // as it does in a typedef.
  w.line("name", parser::quote(def.name) + " " + r(def.name_range));
  w.dims(def.dims);
}

// A type parameter is marked by a bare "type_param" line before the type; a value parameter has no
// such line.
void param_decl(Writer& w, const ast::ParamDecl& decl) {
  w.text("keyword", decl.keyword);
  if (decl.type_param) w.line("", "type_param");
  w.data_type("type", decl.data_type);
  declarators(w, decl.declarators);
}

void port_decl(Writer& w, const ast::PortDecl& decl) {
  w.text("direction", decl.direction);
  if (decl.net_type) w.text("net_type", *decl.net_type);
  w.data_type("type", decl.data_type);
  declarators(w, decl.declarators);
}

// Each path is a single line with package and item, both followed by their own range, on either
// side of "::".
void import_paths(Writer& w, ast::List<ast::ImportPath> paths) {
  for (const ast::ImportPath& path : paths) {
    w.line("path", fmt::format("{} {} :: {} {}", parser::quote(path.package.text), r(path.package.range),
                               parser::quote(path.item.text), r(path.item.range)));
  }
}

// The optional marks are appended in a fixed order, keyword, type_param, comma, so two dumps
// differ only where the ports differ.
void param_port(Writer& w, const ast::ParamPort& port) {
  std::string head = parser::quote(port.name) + " name " + r(port.name_range) + " " + r(port.range);
  if (port.keyword) head += " keyword=" + parser::quote(*port.keyword);
  if (port.type_param) head += " type_param";
  if (port.comma) head += " comma";
  w.line("param", head);
  Writer::Nest n(w);
  w.meta(port.meta);
  w.data_type("type", port.data_type);
  w.dims(port.dims);
  w.expr("default", port.default_value);
}

}  // namespace detail

namespace {

// Gives the functions below a fresh string and a Writer at depth 0. The callback runs exactly
// once, before the string is returned.
template <typename F>
std::string write(F&& f) {
  std::string out;
  Writer w(out, 0);
  f(w);
  return out;
}

}  // namespace

// The functions in detail append to a Writer they are given; this overload and its siblings wrap
// them to return a string of their own.
std::string data_decl(const ast::DataDecl& decl) {
  return write([&](Writer& w) { detail::data_decl(w, decl); });
}
std::string typedef_decl(const ast::Typedef& def) {
  return write([&](Writer& w) { detail::typedef_decl(w, def); });
}
std::string param_decl(const ast::ParamDecl& decl) {
  return write([&](Writer& w) { detail::param_decl(w, decl); });
}
std::string port_decl(const ast::PortDecl& decl) {
  return write([&](Writer& w) { detail::port_decl(w, decl); });
}
std::string import_paths(ast::List<ast::ImportPath> paths) {
  return write([&](Writer& w) { detail::import_paths(w, paths); });
}

// Keeps a missing list apart from an empty one: the first prints "absent", the second "params 0".
// With two parameters, "params 2" is followed by two "param" lines at the same depth. Directives
// and end comments are written in both cases.
std::string param_port_list(const parser::ParamPortList& list) {
  return write([&](Writer& w) {
    if (!list.params) {
      w.line("", "absent");
    } else {
      w.line("", fmt::format("params {}", list.params->size()));
      for (const ast::ParamPort& port : *list.params) detail::param_port(w, port);
    }
    w.directives(list.directives);
    w.comments("end", list.comments);
  });
}

// The depth is that of the member lines. type_extra passes its live depth and output, while
// typedef_decl passes 0 and a scratch string.
void enum_body(std::string& out, const ast::EnumType& type, int depth) {
  Writer w(out, depth);
  for (const ast::EnumMember& m : type.members) {
    w.line("member", fmt::format("{} name {} {}{}", parser::quote(m.name), r(m.name_range), r(m.range),
                                 m.comma ? " comma" : ""));
    Writer::Nest n(w);
    w.meta(m.meta);
    w.expr("value", m.value);
  }
  w.directives(type.directives);
  w.comments("end", type.end_comments);
}

// A member's line shows only its range, since one member can declare several names: int a, b;
// gives one "member" with a type and two "declarator" children.
void struct_body(std::string& out, const ast::StructType& type, int depth) {
  Writer w(out, depth);
  for (const ast::StructMember& m : type.members) {
    w.line("member", r(m.range));
    Writer::Nest n(w);
    w.meta(m.meta);
    w.data_type("type", m.data_type);
    detail::declarators(w, m.declarators);
  }
  w.comments("end", type.end_comments);
}

}  // namespace vlog_parser::dump
