/*
 * Renders a semantic model as plain text by appending to one string: scopes with their imports and
 * exports, then symbols, then references. Entries are numbered by their position in the model's
 * vectors, and cross-links such as a parent scope or a resolved symbol print those same numbers,
 * so reordering a vector changes the text. Optional links are left out when unset. The outline is
 * rendered separately, as a recursive walk that looks each node's symbol up in the model.
 */
#include "vlog_semantic/dump.h"

#include <fmt/format.h>

#include "support/overloaded.h"

namespace vlog_semantic::dump {

namespace {

using model::TextRange;

std::string range(TextRange r) { return fmt::format("{}..{}", r.start, r.end); }

// A path is shown as written; a member path without "::" (the module of a
// named connection) is marked, since it reads differently from a bare name.
std::string paths(const model::resolution::Paths& list, std::string_view name) {
  // The opening bracket counts as one character, so a size above 1 means a path is already written
  // and a separator is due. An empty list gives "[]".
  std::string out = "[";
  for (const model::PathView p : list.in_order(name)) {
    if (out.size() > 1) out += ", ";
    const bool qualified = p.text.find("::") != std::string_view::npos;
    if (p.member && !qualified) out += "member:";
    // The opposite exception: a top-level path containing "::" would otherwise read as a member
    // path, so it gets a mark too.
    if (!p.member && qualified) out += "top:";
    out += p.text;
  }
  return out + "]";
}

void import_line(std::string_view word, std::uint32_t scope, const model::Import& im, std::string& out) {
  // Without an item the import is a wildcard, printed as a bare * so that it differs from a quoted
  // item name: "p"::* against "p"::"x".
  out += fmt::format("{} {} \"{}\"::{} {}", word, scope, im.package, im.item ? "\"" + *im.item + "\"" : "*",
                     range(im.range));
  if (im.package_scope) out += fmt::format(" package {}", model::index(*im.package_scope));
  out += '\n';
}

void scope_lines(const Semantics& s, std::string& out) {
  for (std::uint32_t i = 0; i < s.scopes.size(); ++i) {
    const model::Scope& sc = s.scopes[i];
    out += fmt::format("scope {} {} {}", i, model::scope_word(sc.kind), range(sc.range));
    if (sc.parent) out += fmt::format(" in {}", model::index(*sc.parent));
    if (sc.owner) out += fmt::format(" owner {}", model::index(*sc.owner));
    if (sc.base) out += fmt::format(" base \"{}\"", *sc.base);
    out += '\n';
    for (const model::Import& im : sc.imports) import_line("import", i, im, out);
    for (const model::Import& ex : sc.exports) import_line("export", i, ex, out);
  }
}

}  // namespace

std::string resolution(const model::Resolution& r, std::string_view name) {
  namespace res = model::resolution;
  // Every alternative of the variant needs a lambda here or the visit does not compile, and all
  // must return std::string, hence the explicit conversion for "unresolved".
  return std::visit(support::overloaded{
                        [](const res::Local& x) { return fmt::format("local {}", model::index(x.symbol)); },
                        [&](const res::Paths& x) { return "paths " + paths(x, name); },
                        [&](const res::Inherited& x) {
                          std::string out = fmt::format("inherited \"{}\" {}", x.base, paths(x.paths, name));
                          if (x.outer) out += fmt::format(" outer {}", model::index(*x.outer));
                          return out;
                        },
                        [](const res::Unresolved&) { return std::string("unresolved"); },
                    },
                    r);
}

std::string semantics(const Semantics& s) {
  std::string out;
  scope_lines(s, out);
  for (std::uint32_t i = 0; i < s.symbols.size(); ++i) {
    const model::Symbol& sym = s.symbols[i];
    // The first range covers the name alone; the one after "decl" is the symbol's whole range.
    out += fmt::format("symbol {} {} \"{}\" {} decl {} in {}", i, model::outline_word(sym.kind), sym.name,
                       range(sym.name_range), range(sym.range), model::index(sym.scope));
    if (sym.body) out += fmt::format(" body {}", model::index(*sym.body));
    out += '\n';
  }
  for (std::uint32_t i = 0; i < s.references.size(); ++i) {
    const model::Reference& ref = s.references[i];
    out += fmt::format("ref {} \"{}\" {} in {} {}\n", i, ref.name, range(ref.range), model::index(ref.scope),
                       resolution(ref.resolution, ref.name));
  }
  return out;
}

namespace {
void outline_lines(const Semantics& s, const std::vector<model::DocumentSymbol>& nodes, int depth,
                   std::string& out) {
  for (const model::DocumentSymbol& node : nodes) {
    const model::Symbol& sym = s.symbol(node.symbol);
    // Pads an empty string to depth * 2 columns, so depth 0 adds nothing and depth 2 gives four
    // spaces.
    out += fmt::format("{:{}}{} \"{}\" {}\n", "", depth * 2, model::outline_word(sym.kind), sym.name,
                       range(sym.name_range));
    outline_lines(s, node.children, depth + 1, out);
  }
}
}  // namespace

std::string outline(const Semantics& s, const std::vector<model::DocumentSymbol>& nodes) {
  std::string out;
  outline_lines(s, nodes, 0, out);
  return out;
}

}  // namespace vlog_semantic::dump
