#include "vlog_refactor/ports/remove.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "support/unicode.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/ports/insert.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
namespace model = vlog_semantic::model;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::uint32_t blanks_from(std::string_view text, std::uint32_t offset) {
  std::uint32_t p = offset;
  while (p < text.size() && is_blank(text[p])) ++p;
  return p;
}

bool holds(TextRange r, std::uint32_t offset) { return r.start <= offset && offset < r.end; }

// Whether a directive opens, switches or closes a conditional-compilation arm.
bool is_conditional(const Directive& d) {
  const std::string_view t = support::trim_start(d.text);
  for (const std::string_view word : {"`ifdef", "`ifndef", "`elsif", "`else", "`endif"}) {
    if (!t.starts_with(word)) continue;
    const std::string_view rest = t.substr(word.size());
    if (rest.empty() ||
        !(std::isalnum(static_cast<unsigned char>(rest[0])) || rest[0] == '_' || rest[0] == '$'))
      return true;
  }
  return false;
}

// Whether a conditional directive starts in `[from, to)`: two offsets so
// separated may belong to different configurations.
bool arm_between(std::span<const Directive> directives, std::uint32_t from, std::uint32_t to) {
  return std::any_of(directives.begin(), directives.end(), [&](const Directive& d) {
    return from <= d.range.start && d.range.start < to && is_conditional(d);
  });
}

std::string split_arm_refusal() {
  return "the entry tarvek would remove and the comma or neighbour it shares lie in different "
         "conditional-compilation arms, so another configuration would be left with a dangling comma; tarvek "
         "made no edits.";
}

const ast::PortDecl* body_port_decl(const ast::Item& item) {
  const auto* p = ast::get_if<ast::item::PortDecl>(item.kind);
  return p == nullptr ? nullptr : &p->decl;
}

std::vector<TextRange> declarator_spans(const ast::PortDecl& decl) {
  std::vector<TextRange> out;
  for (const ast::Declarator& d : decl.declarators) out.push_back(d.range);
  return out;
}

// Whether a connection entry binds the port to itself or to nothing, so that
// deleting it loses nothing worth a note.
bool plain_entry(std::string_view entry, std::string_view port) {
  const std::string dotted = fmt::format(".{}", port);
  return entry == dotted || entry == dotted + "()" || entry == fmt::format("{}({})", dotted, port);
}

// The uses of the port inside its module that the planned deletions leave.
Refusable<support::Unit> check_unused(rename::Scope& scope, const LocatedModule& module,
                                      const ast::item::Module& decl, std::string_view port,
                                      std::span<const TextEdit> deleted) {
  const rename::Analysis* analysis = scope.analysis(module.source);
  if (analysis == nullptr) return support::Unit{};
  const vlog_semantic::Semantics& sem = *analysis->semantics;
  const std::uint32_t from = decl.name_range.start;
  const std::uint32_t to =
      std::max(decl.name_range.end, decl.items.empty() ? 0U : decl.items.back().range.end);
  const model::Symbol* found = nullptr;
  std::uint32_t id = 0;
  for (std::uint32_t i = 0; i < sem.symbols.size(); ++i) {
    const model::Symbol& s = sem.symbols[i];
    if (s.kind == model::SymbolKind::Port && s.name == port && from <= s.name_range.start &&
        s.name_range.start < to) {
      found = &s;
      id = i;
      break;
    }
  }
  if (found == nullptr) return support::Unit{};
  const std::string_view text = scope.sources()[module.source].text;
  const vlog_parser::line_index::LineIndex lines(text);
  std::vector<std::uint32_t> used;
  for (const model::Reference* r : sem.references_of(model::SymbolId{id})) {
    const bool removed = std::any_of(deleted.begin(), deleted.end(), [&](const TextEdit& e) {
      return e.range.start <= r->range.start && r->range.end <= e.range.end;
    });
    if (removed) continue;
    const std::uint32_t line = line_of(lines, r->range.start);
    if (std::find(used.begin(), used.end(), line) == used.end()) used.push_back(line);
  }
  if (used.empty()) return support::Unit{};
  return support::fail(fmt::format("`{}` is still used inside `{}` at {}:{}; remove those uses first.", port,
                                   module.name, rename::display(scope.sources()[module.source].path),
                                   fmt::join(used, ", ")));
}

// The deletions of the port's declaration in a non-ANSI module's body.
Refusable<std::vector<TextEdit>> body_deletions(std::string_view text, const ast::item::Module& decl,
                                                std::string_view module, std::string_view port) {
  for (const ast::Item& item : decl.items) {
    const ast::PortDecl* p = body_port_decl(item);
    if (p == nullptr) continue;
    const auto& ds = p->declarators;
    const auto it =
        std::find_if(ds.begin(), ds.end(), [&](const ast::Declarator& d) { return d.name == port; });
    if (it == ds.end()) continue;
    if (ds.size() == 1)
      return std::vector<TextEdit>{{whole_line(text, item.range.start, item.range.end), ""}};
    const std::vector<TextRange> spans = declarator_spans(*p);
    return remove_element(text, spans, static_cast<std::size_t>(it - ds.begin()));
  }
  return support::fail(fmt::format("`{}` has no declaration in the body of `{}`.", port, module));
}

// Removes the port's connection from every instance of the module in one
// source; the count of instances edited, or a refusal.
Refusable<std::uint32_t> remove_connections(std::string_view path, std::string_view text,
                                            std::string_view module, std::string_view port,
                                            std::vector<TextEdit>& edits, std::vector<std::string>& notes) {
  const auto parsed = tolerant_tree(text);
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(parsed.file.items, all);
  const vlog_parser::line_index::LineIndex lines(text);
  std::uint32_t updated = 0;
  for (const ast::Instantiation* inst : all) {
    if (inst->module != module) continue;
    for (const ast::Instance& instance : inst->instances) {
      if (const auto* ordered = std::get_if<ast::connections::Ordered>(&instance.connections)) {
        if (ordered->entries.empty()) continue;
        return support::fail(fmt::format(
            "`{}` in {} connects `{}`'s ports by position; dropping one would silently re-bind the rest, so "
            "tarvek made no edits — give it named connections first.",
            instance.name, rename::display(path), module));
      }
      const auto& entries = std::get<ast::connections::Named>(instance.connections).entries;
      std::vector<TextRange> spans;
      std::optional<std::size_t> at;
      bool wildcard = false;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        spans.push_back(entries[i].range);
        if (!at && entries[i].name == port) at = i;
        wildcard = wildcard || entries[i].name == "*";
      }
      if (!at) {
        if (wildcard) {
          notes.push_back(fmt::format(
              "`{}` at {}:{} connects with `.*`, so nothing was removed there; the signal it bound `{}` to "
              "may "
              "now be unused.",
              instance.name, rename::display(path), line_of(lines, instance.name_range.start), port));
        }
        continue;
      }
      const std::vector<Directive> directives = list_directives(instance.connection_directives);
      auto removed = remove_element(text, spans, *at, directives);
      if (!removed) return support::fail(std::move(removed).error());
      const TextRange entry = spans[*at];
      const std::string_view written = text.substr(entry.start, entry.end - entry.start);
      if (!plain_entry(written, port)) {
        notes.push_back(fmt::format("`{}` at {}:{} was deleted with the port.", written,
                                    rename::display(path), line_of(lines, entry.start)));
      }
      edits.insert(edits.end(), removed->begin(), removed->end());
      ++updated;
    }
  }
  return updated;
}

void macro_notes(rename::Scope& scope, std::uint32_t source, std::string_view port,
                 std::vector<std::string>& notes) {
  const std::string file = rename::display(scope.sources()[source].path);
  for (const rename::ArgumentSite& site :
       rename::Scope::macro_argument_sites(scope.sources(), source, port)) {
    notes.push_back(fmt::format(
        "`{}` appears in the arguments of the macro invocation `{}` at {}:{}; a macro invocation is one "
        "opaque "
        "token to tarvek, so nothing was removed there and that expansion now names a port `{}`'s module no "
        "longer has.",
        port, site.macro_name, file, site.line, port));
  }
  for (const rename::DefineSite& site : scope.define_sites(source, port)) {
    if (site.kind != rename::DefineSite::Kind::Body) continue;
    notes.push_back(
        fmt::format("`{}` appears in the body of macro `{}` at {}:{}; tarvek does not preprocess, so that "
                    "body still names "
                    "the removed port.",
                    port, site.macro_name, file, site.line));
  }
}

void erase_first(std::vector<std::string>& names, std::string_view name) {
  if (const auto it = std::find(names.begin(), names.end(), name); it != names.end()) names.erase(it);
}

}  // namespace

std::pair<bool, std::uint32_t> comma_after(std::string_view text, std::uint32_t offset) {
  std::size_t p = offset;
  while (p < text.size()) {
    const support::DecodedChar c = support::decode_utf8(text, p);
    if (support::is_unicode_whitespace(c.code_point)) {
      p += std::max<std::size_t>(c.length, 1);
    } else if (text.substr(p, 2) == "//") {
      const std::size_t feed = text.find('\n', p);
      p = feed == std::string_view::npos ? text.size() : feed;
    } else if (text.substr(p, 2) == "/*") {
      const std::size_t close = text.find("*/", p + 2);
      if (close == std::string_view::npos) return {false, static_cast<std::uint32_t>(text.size())};
      p = close + 2;
    } else {
      return {text[p] == ',', static_cast<std::uint32_t>(p)};
    }
  }
  return {false, static_cast<std::uint32_t>(text.size())};
}

TextRange whole_line(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (start > end || end > text.size()) return {start, end};
  const std::size_t feed = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
  const std::size_t line_start = feed == std::string_view::npos ? 0 : feed + 1;
  const std::size_t next = text.find('\n', end);
  const std::size_t rest_end = next == std::string_view::npos ? text.size() : next + 1;
  const std::string_view before = text.substr(line_start, start - line_start);
  const std::string_view rest = text.substr(end, rest_end - end);
  const bool alone =
      std::all_of(before.begin(), before.end(), is_blank) &&
      std::all_of(rest.begin(), rest.end(), [](char c) { return is_blank(c) || c == '\r' || c == '\n'; });
  if (!alone) return {start, end};
  return {static_cast<std::uint32_t>(line_start), static_cast<std::uint32_t>(rest_end)};
}

Refusable<std::vector<TextEdit>> remove_element(std::string_view text, std::span<const TextRange> spans,
                                                std::size_t index, std::span<const Directive> directives) {
  if (index >= spans.size())
    return support::fail(std::string("tarvek lost track of the element it was removing."));
  const TextRange element = spans[index];
  if (spans.size() == 1) return std::vector<TextEdit>{{whole_line(text, element.start, element.end), ""}};
  if (index + 1 < spans.size()) {
    const auto [comma, c] = comma_after(text, element.end);
    if (!comma) {
      if (arm_between(directives, element.end, spans[index + 1].start))
        return support::fail(split_arm_refusal());
      return std::vector<TextEdit>{{whole_line(text, element.start, element.end), ""}};
    }
    const std::uint32_t through = std::max(element.start, blanks_from(text, c + 1));
    return std::vector<TextEdit>{{whole_line(text, element.start, through), ""}};
  }
  const TextRange previous = spans[index - 1];
  const auto [comma, c] = comma_after(text, previous.end);
  if (!comma) {
    if (arm_between(directives, previous.end, element.start)) return support::fail(split_arm_refusal());
    return std::vector<TextEdit>{{whole_line(text, element.start, element.end), ""}};
  }
  if (arm_between(directives, c, element.start)) return support::fail(split_arm_refusal());
  std::uint32_t f = blanks_from(text, c + 1);
  if (text.substr(f, 2) == "//" || text.substr(f, 2) == "/*") f = c + 1;
  return std::vector<TextEdit>{{{c, f}, ""}, {whole_line(text, element.start, element.end), ""}};
}

Refusable<Plan> plan_remove(rename::Scope& scope, const LocatedModule& module, std::string_view port) {
  const auto sources = scope.sources();
  const std::string gone = fmt::format("tarvek can no longer find the declaration of `{}`.", module.name);
  if (module.source >= sources.size()) return support::fail(gone);
  const std::string_view text = sources[module.source].text;
  const auto parsed = tolerant_tree(text);
  const auto found = find_module(parsed.file.items, module.name);
  if (!found) return support::fail(gone);
  const ast::item::Module& decl = *found->first;
  const std::vector<DeclaredPort> declared = declared_ports(decl);
  const auto it =
      std::find_if(declared.begin(), declared.end(), [&](const DeclaredPort& p) { return p.name == port; });
  if (it == declared.end())
    return support::fail(fmt::format("`{}` has no port named `{}`.", module.name, port));
  const std::vector<TextRange> spans = element_spans(declared);
  const std::vector<Directive> directives = list_directives(decl.port_directives);
  auto header = remove_element(text, spans, static_cast<std::size_t>(it - declared.begin()), directives);
  if (!header) return support::fail(std::move(header).error());
  std::vector<TextEdit> own = std::move(*header);
  if (std::holds_alternative<ast::port_list::NonAnsi>(decl.ports)) {
    auto body = body_deletions(text, decl, module.name, port);
    if (!body) return support::fail(std::move(body).error());
    own.insert(own.end(), body->begin(), body->end());
  }
  if (auto unused = check_unused(scope, module, decl, port, own); !unused)
    return support::fail(std::move(unused).error());

  Plan plan;
  plan.add(module.source, std::move(own));
  for (std::uint32_t s = 0; s < sources.size(); ++s) {
    if (sources[s].text.find(module.name) == std::string_view::npos) continue;
    std::vector<TextEdit> edits;
    auto count = remove_connections(sources[s].path, sources[s].text, module.name, port, edits, plan.notes);
    if (!count) return support::fail(std::move(count).error());
    plan.instantiations += *count;
    plan.add(s, std::move(edits));
  }
  std::vector<std::uint32_t> touched{module.source};
  for (const EditGroup& g : plan.edits) touched.push_back(g.first);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (const std::uint32_t s : touched) macro_notes(scope, s, port, plan.notes);

  for (const EditGroup& g : plan.edits) {
    Shape expected = shape(sources[g.first].text, module.name);
    if (g.first == module.source && expected.ports) erase_first(*expected.ports, port);
    for (auto& [name, connections] : expected.instances) erase_first(connections, port);
    plan.shapes.emplace_back(g.first, std::move(expected));
  }
  return plan;
}

Refusable<Removal> removal(std::span<const rename::Source> sources, std::string_view path,
                           std::uint32_t offset, rename::Cache* cache) {
  rename::Scope scope = rename::Scope::build(sources, cache);
  const std::optional<std::uint32_t> source = scope.index_of(path);
  if (!source) return support::fail(not_in_scope(path));
  const std::string none = "there is no module port at this position.";
  const auto parsed = tolerant_tree(scope.sources()[*source].text);
  const std::optional<std::string> name = module_at(parsed.file.items, offset);
  if (!name) return support::fail(none);
  const auto found = find_module(parsed.file.items, *name);
  if (!found) return support::fail(none);
  const std::vector<DeclaredPort> declared = declared_ports(*found->first);
  std::optional<std::string> port;
  for (const DeclaredPort& p : declared) {
    if (holds(p.range, offset)) {
      port = p.name;
      break;
    }
  }
  if (!port) {
    for (const ast::Item& item : found->first->items) {
      const ast::PortDecl* p = body_port_decl(item);
      if (p == nullptr) continue;
      for (const ast::Declarator& d : p->declarators) {
        if (!holds(d.range, offset) && !holds(d.name_range, offset)) continue;
        const bool in_header = std::any_of(declared.begin(), declared.end(),
                                           [&](const DeclaredPort& h) { return h.name == d.name; });
        if (in_header) port = std::string(d.name);
      }
    }
  }
  if (!port) return support::fail(none);
  auto located = locate_module(scope, module_target::Named{*name});
  if (!located) return support::fail(std::move(located).error());
  if (located->source != *source) {
    return support::fail(
        fmt::format("`{}` is declared in more than one indexed file; tarvek will not guess which module's "
                    "ports these are.",
                    *name));
  }
  auto plan = plan_remove(scope, *located, *port);
  if (!plan) return support::fail(std::move(plan).error());
  const std::string action = fmt::format("removing port `{}` from `{}`", *port, *name);
  auto finished = finish(scope, std::move(*plan), *name, action);
  if (!finished) return support::fail(std::move(finished).error());
  return Removal{std::move(finished->edit), std::move(*port), finished->instantiations};
}

}  // namespace vlog_refactor::ports
