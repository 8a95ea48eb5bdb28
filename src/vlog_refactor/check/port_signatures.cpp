/*
 * Walks a file's modules, nested ones through recursion, and writes down for each port the text
 * that gives it its direction and type. Header ports go through a running state that hands values
 * from one port to the next, while body declarations take theirs from their own item. Blanks are
 * made single, so two signatures differ by what is written and not by layout.
 */
#include "vlog_refactor/check/port_signatures.h"

#include <variant>

#include "support/unicode.h"

namespace vlog_refactor::check {

namespace ast = vlog_parser::ast;

namespace {

// `text[range]` with every run of blanks made one blank, none at either end.
std::string single_spaced(std::string_view text, TextRange range) {
  if (range.start >= range.end || range.end > text.size()) return {};
  std::string out;
  bool blank = false;
  for (const char c : text.substr(range.start, range.end - range.start)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      // A blank is held back until a further character comes, and not held at all before the first
      // one, so neither end keeps any.
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

bool writes_any(const ast::AnsiPort& p) {
  return p.direction.has_value() || p.net_type.has_value() || !p.data_type.empty();
}

// `direction` and `rest` live across the loop: a port that writes nothing takes both from the port
// before it.
void ansi_ports(const ast::port_list::Ansi& list, std::string_view text, std::vector<PortSignature>& out) {
  std::string direction;
  std::string rest;
  for (const ast::AnsiPort& p : list.ports) {
    if (writes_any(p)) {
      const TextRange prefix = written_prefix(p, text);
      TextRange type = prefix;
      if (p.direction) {
        direction = std::string(*p.direction);
        type.start = std::min(prefix.end, static_cast<std::uint32_t>(prefix.start + p.direction->size()));
      }
      // A port that writes a type but no direction replaces `rest` alone: after `input logic a,
      // int b`, the signature of `b` is `input int`. One that writes just `output` empties `rest`.
      rest = single_spaced(text, type);
    }
    std::string signature = direction;
    if (!rest.empty()) signature += (signature.empty() ? "" : " ") + rest;
    out.push_back({p.name_range, std::string(p.name), std::move(signature)});
  }
}

void body_ports(ast::List<ast::Item> items, std::string_view text, std::vector<PortSignature>& out) {
  for (const ast::Item& item : items) {
    const auto* p = ast::get_if<ast::item::PortDecl>(item.kind);
    if (p == nullptr || p->decl.declarators.empty()) continue;
    // Cut before the first declarator, so `output reg [3:0] q, r;` gives both names `output reg
    // [3:0]`.
    const std::string signature =
        single_spaced(text, {item.range.start, p->decl.declarators.begin()->range.start});
    for (const ast::Declarator& d : p->decl.declarators)
      out.push_back({d.name_range, std::string(d.name), signature});
  }
}

void modules(ast::List<ast::Item> items, std::string_view text, std::vector<PortSignature>& out) {
  for (const ast::Item& item : items) {
    const auto* m = ast::get_if<ast::item::Module>(item.kind);
    if (m == nullptr) continue;
    if (const auto* ansi = std::get_if<ast::port_list::Ansi>(&m->ports)) ansi_ports(*ansi, text, out);
    body_ports(m->items, text, out);
    modules(m->items, text, out);
  }
}

}  // namespace

TextRange written_prefix(const ast::AnsiPort& port, std::string_view text) {
  TextRange r{port.range.start, port.name_range.start};
  if (r.start > r.end || r.end > text.size()) return {r.end, r.end};
  std::string_view prefix = text.substr(r.start, r.end - r.start);
  // Attributes belong to the port that carries them, not to what it passes on.
  while (prefix.starts_with("(*")) {
    const std::size_t close = prefix.find("*)");
    if (close == std::string_view::npos) break;
    const std::string_view after = support::trim_start(prefix.substr(close + 2));
    // The loss in length is the attribute plus the blanks after it: `(* keep *) input ` has 17
    // characters, `input ` has 6, so the start moves by 11.
    r.start += static_cast<std::uint32_t>(prefix.size() - after.size());
    prefix = after;
  }
  if (!writes_any(port)) r.start = r.end;
  return r;
}

std::vector<PortSignature> port_signatures(const ast::SourceFile& file, std::string_view text) {
  std::vector<PortSignature> out;
  modules(file.items, text, out);
  return out;
}

}  // namespace vlog_refactor::check
