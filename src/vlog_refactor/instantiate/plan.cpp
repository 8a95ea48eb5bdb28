/*
 * Reads a module's declaration into a plan of parameters and ports, and writes that plan out as an
 * instantiation. The declaration is parsed tolerantly, and types and defaults are cut from the
 * source text by the tree's ranges. If the semantics of the target document are given, each port
 * whose name is a visible signal there is marked, and the renderer then writes that name as fixed
 * text instead of a numbered placeholder. Two writer functions supply the placeholder and literal
 * text, so one layout routine serves snippets and plain text alike.
 */
#include "vlog_refactor/instantiate/plan.h"

#include <fmt/format.h>

#include <memory>

#include "support/unicode.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tree/modules.h"
#include "vlog_refactor/edit.h"

namespace vlog_refactor::instantiate {

namespace ast = vlog_parser::ast;
namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

// The text of `range` in `text`; empty when it does not lie within the text
// on character boundaries.
std::string_view slice(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (start > end || end > text.size() || !is_char_boundary(text, start) || !is_char_boundary(text, end)) {
    return {};
  }
  return text.substr(start, end - start);
}

// A default that can be written into an instantiation unchanged: on one line,
// and parsing as a parameter value.
std::string usable_value(std::string_view text, const ast::Expr* value) {
  if (value == nullptr) return {};
  const std::string_view trimmed = support::trim(slice(text, value->range.start, value->range.end));
  if (trimmed.empty() || trimmed.find('\n') != std::string_view::npos) return {};
  // The value is tried where it will stand, inside a named parameter connection of a throwaway
  // module, and one diagnostic is enough to leave the default out. The blank before the closing
  // parenthesis ends an escaped identifier at the end of the value.
  auto probe = std::make_shared<const std::string>(
      fmt::format("module __tarvek_probe;\n  m #(.P( {} )) u ();\nendmodule\n", trimmed));
  if (!vlog_parser::parse_source_tolerant(probe).diagnostics.empty()) return {};
  return std::string(trimmed);
}

std::vector<PlanParam> plan_params(std::string_view text, const ast::item::Module& module) {
  std::vector<PlanParam> out;
  if (!module.params) return out;
  std::string_view keyword;  // the one most recently written
  for (const ast::ParamPort& p : *module.params) {
    // A parameter without a keyword of its own takes the last one written: in `parameter A = 1,
    // localparam B = 2, C = 3` the keyword is still `localparam` at C, so only A is kept.
    if (p.keyword) keyword = *p.keyword;
    if (keyword == "localparam" || p.name.empty()) continue;
    out.push_back({std::string(p.name), usable_value(text, p.default_value)});
  }
  return out;
}

// The type written after `direction` in `header`, on one line.
std::string type_after(std::string_view header, std::string_view direction) {
  if (!direction.empty() && header.starts_with(direction)) return one_line(header.substr(direction.size()));
  return one_line(header);
}

std::vector<PlanPort> ansi_ports(std::string_view text, ast::List<ast::AnsiPort> ports) {
  std::vector<PlanPort> out;
  std::string direction;
  std::string type;
  for (const ast::AnsiPort& p : ports) {
    if (p.name.empty()) continue;
    // The header is what stands before the name: `input logic [7:0] a` gives direction `input` and
    // type `logic [7:0]`. In a following `, b` it is empty, so b keeps both.
    const std::string_view header = support::trim(slice(text, p.range.start, p.name_range.start));
    // A port written by its name alone continues the declaration before it.
    if (!header.empty()) {
      direction = std::string(p.direction.value_or(""));
      type = type_after(header, direction);
    }
    out.push_back({std::string(p.name), direction, type, false});
  }
  return out;
}

// Finds the first port declaration in the body that declares the name. The range is set only when
// one is found, and the declaration then has at least one declarator, on which non_ansi_ports
// relies.
const ast::item::PortDecl* body_declaration(const ast::item::Module& module, std::string_view name,
                                            TextRange& item_range) {
  for (const ast::Item& item : module.items) {
    const auto* decl = ast::get_if<ast::item::PortDecl>(item.kind);
    if (!decl) continue;
    for (const ast::Declarator& d : decl->decl.declarators) {
      if (d.name == name) {
        item_range = item.range;
        return decl;
      }
    }
  }
  return nullptr;
}

std::vector<PlanPort> non_ansi_ports(std::string_view text, const ast::item::Module& module,
                                     ast::List<ast::NonAnsiPort> ports) {
  std::vector<PlanPort> out;
  for (const ast::NonAnsiPort& p : ports) {
    PlanPort port{std::string(p.name), {}, {}, false};
    TextRange item{};
    if (const ast::item::PortDecl* decl = body_declaration(module, p.name, item)) {
      port.direction = std::string(decl->decl.direction);
      // The header ends at the first declarator, not at the port's own name, so in `output reg a,
      // b;` both a and b get the type `reg`, and `a,` never ends up in b's type.
      const std::uint32_t name_start = decl->decl.declarators.front().name_range.start;
      const std::string_view header = support::trim(slice(text, item.start, name_start));
      // If something other than the direction comes first, the type stays empty and the port is
      // listed without it.
      if (!port.direction.empty() && header.starts_with(port.direction)) {
        port.data_type = one_line(header.substr(port.direction.size()));
      }
    }
    out.push_back(std::move(port));
  }
  return out;
}

std::vector<PlanPort> plan_ports(std::string_view text, const ast::item::Module& module) {
  if (const auto* ansi = std::get_if<ast::port_list::Ansi>(&module.ports))
    return ansi_ports(text, ansi->ports);
  if (const auto* listed = std::get_if<ast::port_list::NonAnsi>(&module.ports)) {
    return non_ansi_ports(text, module, listed->ports);
  }
  // Without a port list the plan has no ports, and the rendered connection list is `()`.
  return {};
}

bool is_signal(model::SymbolKind kind) {
  using K = model::SymbolKind;
  return kind == K::Port || kind == K::Net || kind == K::Variable || kind == K::Parameter ||
         kind == K::Genvar || kind == K::Argument;
}

constexpr std::string_view kDirectives =
    "`{}`'s {} carries compiler directives, so what it declares depends on the configuration; the skeleton "
    "names every entry written, from every `ifdef arm.";

}  // namespace

std::string PlanPort::label() const {
  std::string out;
  for (const std::string* part : {&direction, &data_type, &name}) {
    if (part->empty()) continue;
    if (!out.empty()) out.push_back(' ');
    out += *part;
  }
  return out;
}

std::string one_line(std::string_view text) {
  std::string out;
  // The blank is written only when another word follows, so white space at the end leaves nothing
  // behind, and the check on `out` drops it at the start.
  bool pending = false;  // white space seen since the last word
  for (std::size_t i = 0; i < text.size();) {
    const support::DecodedChar c = support::decode_utf8(text, i);
    if (support::is_unicode_whitespace(c.code_point)) {
      pending = true;
    } else {
      if (pending && !out.empty()) out.push_back(' ');
      pending = false;
      out.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

void terminate(std::string& out, std::string_view piece) { terminate(out, piece, piece); }

void terminate(std::string& out, std::string_view written, std::string_view value) {
  out += written;
  // Ends up just past the last white space of the value. For `a + \b` the last word is `\b`, so a
  // blank follows; for `\b + a` it is `a`, and none is needed. A value that ends in white space
  // leaves an empty last word and gets no second blank. The value is tested rather than the
  // written form, because a writer may add backslashes of its own.
  std::size_t word = 0;
  for (std::size_t i = 0; i < value.size();) {
    const support::DecodedChar c = support::decode_utf8(value, i);
    i += c.length;
    if (support::is_unicode_whitespace(c.code_point)) word = i;
  }
  if (value.substr(word).find('\\') != std::string_view::npos) out.push_back(' ');
}

std::string InstantiationPlan::render_with(const Layout& layout, const Placeholder& placeholder,
                                           const Literal& literal) const {
  std::string out;
  const std::string indent = literal(layout.indent);
  const std::string unit = literal(layout.unit);
  // A blank always follows the module name, which ends an escaped one.
  out += literal(module);
  const auto entry_start = [&](std::string_view name) {
    out += indent;
    out += unit;
    out.push_back('.');
    terminate(out, literal(name), name);
    out.push_back('(');
  };
  const auto entry_end = [&](bool more) { out += more ? "),\n" : ")\n"; };
  // One counter runs through parameters, instance name and ports. With one parameter W, module
  // `leaf`, and ports clk (in scope) and q, W is 1, `u_leaf` is 2 and q is 3; clk takes no number.
  std::uint32_t number = 0;
  if (!params.empty()) {
    out += " #(\n";
    for (std::size_t k = 0; k < params.size(); ++k) {
      entry_start(params[k].name);
      terminate(out, placeholder(++number, params[k].value), params[k].value);
      entry_end(k + 1 < params.size());
    }
    out += indent;
    out.push_back(')');
  }
  out.push_back(' ');
  const std::string instance = module.starts_with('\\') ? "\\u_" + module.substr(1) : "u_" + module;
  out += placeholder(++number, instance);
  out += " (";
  if (!ports.empty()) {
    out.push_back('\n');
    for (std::size_t k = 0; k < ports.size(); ++k) {
      const PlanPort& port = ports[k];
      entry_start(port.name);
      terminate(out, port.in_scope ? literal(port.name) : placeholder(++number, port.name), port.name);
      entry_end(k + 1 < ports.size());
    }
    out += indent;
  }
  out += ");";
  return out;
}

std::string InstantiationPlan::render(const Layout& layout) const {
  return render_with(
      layout, [](std::uint32_t, std::string_view default_text) { return std::string(default_text); },
      [](std::string_view text) { return std::string(text); });
}

bool InstantiationPlan::has_escaped_identifier() const {
  if (module.starts_with('\\')) return true;
  for (const PlanParam& p : params) {
    // The backslash is looked for anywhere in a value, since an expression such as `\w + 1` can
    // hold an escaped name at any place.
    if (p.name.starts_with('\\') || p.value.find('\\') != std::string::npos) return true;
  }
  for (const PlanPort& p : ports) {
    if (p.name.starts_with('\\')) return true;
  }
  return false;
}

std::vector<std::string> module_names(const ws::WorkspaceIndex& index, std::string_view query) {
  std::vector<std::string> out;
  for (const ws::WorkspaceSymbol& s : index.workspace_symbols(query)) {
    if (s.container || s.def->kind != model::SymbolKind::Module) continue;
    // Only a neighbour is compared, so dropping repeated names rests on the index answering in
    // name order.
    if (!out.empty() && out.back() == s.name) continue;
    out.emplace_back(s.name);
  }
  return out;
}

Refusable<std::string> module_definition(const ws::WorkspaceIndex& index, std::string_view name) {
  const ws::Def* found = nullptr;
  std::size_t count = 0;
  if (const auto it = index.defs.find(name); it != index.defs.end()) {
    for (const ws::Def& d : it->second) {
      // Definitions of other kinds may share the name; they neither count nor make it ambiguous.
      if (d.kind != model::SymbolKind::Module) continue;
      found = &d;
      ++count;
    }
  }
  if (count == 0) return support::fail(fmt::format("tarvek indexes no module named `{}`.", name));
  if (count >= 2) {
    return support::fail(fmt::format(
        "`{}` is declared in more than one indexed file; tarvek will not guess which one to instantiate.",
        name));
  }
  const std::uint32_t file = ws::index(found->file);
  if (file >= index.files.size())
    return support::fail(fmt::format("`{}`'s declaring file is not in scope.", name));
  return index.files[file];
}

std::optional<model::SymbolKind> visible_kind(const vlog_semantic::Semantics& semantics, std::uint32_t offset,
                                              std::string_view name) {
  std::optional<model::ScopeId> innermost;
  std::uint32_t smallest = 0;
  for (std::uint32_t i = 0; i < semantics.scopes.size(); ++i) {
    const TextRange r = semantics.scopes[i].range;
    if (!(r.start <= offset && offset < r.end)) continue;
    // Ranges are half open, and the shortest one that holds the offset wins. Between ranges of
    // equal length the later scope is taken.
    if (!innermost || r.end - r.start <= smallest) {
      innermost = model::ScopeId{i};
      smallest = r.end - r.start;
    }
  }
  // The first scope outwards that declares the name decides, whatever the kind. An instance named
  // `en` in an inner scope therefore hides a net `en` further out, and signal_visible answers
  // false.
  for (std::optional<model::ScopeId> s = innermost; s; s = semantics.scope(*s).parent) {
    const std::optional<model::SymbolId> found = semantics.scope(*s).find(name);
    if (!found) continue;
    if (model::index(*found) >= semantics.symbols.size()) return std::nullopt;
    return semantics.symbol(*found).kind;
  }
  return std::nullopt;
}

bool signal_visible(const vlog_semantic::Semantics& semantics, std::uint32_t offset, std::string_view name) {
  const std::optional<model::SymbolKind> kind = visible_kind(semantics, offset, name);
  return kind && is_signal(*kind);
}

Refusable<InstantiationPlan> instantiation_plan(std::string_view name, std::string_view text,
                                                const vlog_semantic::Semantics* semantics,
                                                std::uint32_t offset) {
  // The tree's ranges are offsets into this copy, so the slices below must come from it. The plan
  // copies each string it keeps and does not depend on the copy after the return.
  const auto owned = std::make_shared<const std::string>(text);
  const vlog_parser::TolerantParse parsed = vlog_parser::parse_source_tolerant(owned);
  const auto found = ast::find_module(parsed.file.items, name);
  if (!found) {
    // Diagnostics matter only if the module was not found; errors elsewhere in the file do not
    // prevent a plan.
    if (!parsed.diagnostics.empty()) {
      const auto& first = parsed.diagnostics.front();
      return support::fail(
          fmt::format("tarvek cannot read `{}`'s declaration: its file does not parse ({} at line {}), so no "
                      "instantiation "
                      "was written.",
                      name, first.message, first.line));
    }
    return support::fail(fmt::format(
        "the file that declared `{}` no longer declares it, so tarvek cannot write an instantiation of it.",
        name));
  }
  const ast::item::Module& module = *found->first;
  InstantiationPlan plan{std::string(name), plan_params(*owned, module), plan_ports(*owned, module), {}};
  // Without semantics no port is marked, so each one is written as a placeholder.
  if (semantics != nullptr) {
    for (PlanPort& p : plan.ports) p.in_scope = signal_visible(*semantics, offset, p.name);
  }
  if (!module.port_directives.empty()) plan.notes.push_back(fmt::format(kDirectives, name, "port list"));
  if (!module.param_directives.empty())
    plan.notes.push_back(fmt::format(kDirectives, name, "parameter list"));
  return plan;
}

}  // namespace vlog_refactor::instantiate
