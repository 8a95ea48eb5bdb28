#include "vlog_refactor/ports/remove.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/unicode.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/check/path_macros.h"
#include "vlog_refactor/check/port_signatures.h"
#include "vlog_refactor/ports/insert.h"
#include "vlog_refactor/ports/macro_instances.h"
#include "vlog_refactor/ports/spellings.h"
#include "vlog_refactor/ports/unread_items.h"
#include "vlog_refactor/ports/unspelled_uses.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_writers.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_refactor/scope/token_pasting.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using scope::is_symbol;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

std::uint32_t blanks_from(std::string_view text, std::uint32_t offset) {
  std::uint32_t p = offset;
  while (p < text.size() && is_space_or_tab(text[p])) ++p;
  return p;
}

// Whether a directive opens, switches or closes a conditional-compilation arm.
bool is_conditional(const Directive& d) {
  const std::string_view t = support::trim_start(d.text);
  for (const std::string_view word : {"`ifdef", "`ifndef", "`elsif", "`else", "`endif"}) {
    if (!t.starts_with(word)) continue;
    const std::string_view rest = t.substr(word.size());
    if (rest.empty() || !vlog_parser::token::is_identifier_byte(rest[0])) return true;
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

// The connection addPort and propagatePorts write when no signal of the
// port's name is in scope.
std::string placeholder_entry(std::string_view port) { return fmt::format(".{}({})", port, kPlaceholder); }

// Whether a connection entry binds the port to itself or to nothing (a
// placeholder tarvek wrote counts as nothing), so that deleting it loses
// nothing worth a note.
bool plain_entry(std::string_view entry, std::string_view port) {
  const std::string dotted = fmt::format(".{}", port);
  return entry == dotted || entry == dotted + "()" || entry == fmt::format("{}({})", dotted, port) ||
         entry == placeholder_entry(port);
}

// The token before `i` that names what a `.` at `i - 1` selects from: the
// identifier before it, stepping back over the brackets of an index or a
// slice; none when a dot does not stand there or something else does.
std::optional<std::size_t> path_prefix(const vlog_parser::lexer::TokenList& tokens, std::size_t i) {
  if (i < 2 || !is_symbol(tokens[i - 1], ".")) return std::nullopt;
  std::size_t k = i - 2;
  while (is_symbol(tokens[k], "]")) {
    int depth = 0;
    for (;; --k) {
      if (is_symbol(tokens[k], "]")) ++depth;
      if (is_symbol(tokens[k], "[") && --depth == 0) break;
      if (k == 0) return std::nullopt;
    }
    if (k == 0) return std::nullopt;
    --k;
  }
  if (tokens[k].kind != TokenKind::Ident || tokens[k].is_macro()) return std::nullopt;
  return k;
}

bool inside_any(std::span<const TextEdit> edits, TextRange r) {
  return std::any_of(edits.begin(), edits.end(),
                     [&](const TextEdit& e) { return e.range.start <= r.start && r.end <= e.range.end; });
}

// The uses of the port inside its module that the planned deletions leave:
// those the analysis attributes to the port, identifiers spelling it that the
// analysis records nothing for (an assertion, say), macro invocations whose
// arguments spell it, connections that bind it without spelling it, and bind
// directives anywhere that connect it inside the module. Selections after a
// dot are judged by `check_paths`.
Refusable<support::Unit> check_unused(scope::Scope& scope, Trees& trees, const LocatedModule& module,
                                      const ast::item::Module& decl, TextRange module_range,
                                      std::string_view port, std::span<const TextEdit> deleted) {
  const scope::Analysis* analysis = scope.analysis(module.source);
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
  const std::string_view text = scope.sources()[module.source].text;
  const vlog_parser::line_index::LineIndex lines(text);
  std::vector<std::uint32_t> used;
  const auto note = [&](std::uint32_t offset) {
    const std::uint32_t line = line_of(lines, offset);
    if (std::find(used.begin(), used.end(), line) == used.end()) used.push_back(line);
  };
  if (found != nullptr) {
    for (const model::Reference* r : sem.references_of(model::SymbolId{id})) {
      if (!inside_any(deleted, r->range)) note(r->range.start);
    }
  }
  if (const vlog_parser::lexer::TokenList* tokens = scope.tokens(module.source)) {
    std::vector<TextRange> known;
    for (const model::Symbol& s : sem.symbols) known.push_back(s.name_range);
    for (const model::Reference& r : sem.references) known.push_back(r.range);
    std::sort(known.begin(), known.end(), [](TextRange a, TextRange b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    for (std::size_t i = 0; i < tokens->size(); ++i) {
      const Token& t = (*tokens)[i];
      const TextRange r{t.start, t.end};
      if (t.start < module_range.start || t.end > module_range.end || t.kind != TokenKind::Ident ||
          inside_any(deleted, r))
        continue;
      if (t.is_macro()) {
        const std::size_t paren = t.text.find('(');
        if (paren != std::string_view::npos && scope::contains_word(t.text.substr(paren + 1), port))
          note(t.start);
        continue;
      }
      if (t.text != port || path_prefix(*tokens, i) || (i > 0 && is_symbol((*tokens)[i - 1], "."))) continue;
      if (!std::binary_search(known.begin(), known.end(), r, [](TextRange a, TextRange b) {
            return a.start != b.start ? a.start < b.start : a.end < b.end;
          }))
        note(t.start);
    }
  }
  for (const std::uint32_t at : implicit_uses(scope, trees, decl, port)) note(at);
  // Places in other files, by file in source order, each line once.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> elsewhere;
  for (const Place& p : bind_uses(scope, trees, module.name, port)) {
    if (p.source == module.source) {
      note(p.offset);
      continue;
    }
    if (elsewhere.empty() || elsewhere.back().first != p.source)
      elsewhere.emplace_back(p.source, std::vector<std::uint32_t>{});
    const vlog_parser::line_index::LineIndex there(scope.sources()[p.source].text);
    std::vector<std::uint32_t>& lines_there = elsewhere.back().second;
    const std::uint32_t line = line_of(there, p.offset);
    if (std::find(lines_there.begin(), lines_there.end(), line) == lines_there.end())
      lines_there.push_back(line);
  }
  if (used.empty() && elsewhere.empty()) return support::Unit{};
  std::vector<std::string> places;
  if (!used.empty())
    places.push_back(
        fmt::format("{}:{}", scope::display(scope.sources()[module.source].path), fmt::join(used, ", ")));
  for (const auto& [source, lines_there] : elsewhere)
    places.push_back(
        fmt::format("{}:{}", scope::display(scope.sources()[source].path), fmt::join(lines_there, ", ")));
  return support::fail(fmt::format("`{}` is still used inside `{}` at {}; remove those uses first.", port,
                                   module.name, fmt::join(places, " and ")));
}

// The module instantiated by the instance named at `name` in `text`; empty when none is.
std::string instance_of(std::string_view text, TextRange name) {
  const auto parsed = tolerant_tree(text);
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(parsed.file.items, all);
  for (const ast::Instantiation* inst : all) {
    for (const ast::Instance& i : inst->instances) {
      if (i.name_range == name) return std::string(inst->module);
    }
  }
  return {};
}

// Whether the selection `prefix.port` at token `k` of source `s` may reach
// the port of `module`: the prefix is an instance of it, a port or variable
// whose declaration names it (an interface), the module's own name, or
// something the analysis cannot tell.
bool may_select_port(scope::Scope& scope, std::uint32_t s, const Token& prefix, std::string_view module) {
  const scope::Analysis* a = scope.analysis(s);
  if (a == nullptr) return true;
  const vlog_semantic::Semantics& sem = *a->semantics;
  const TextRange at{prefix.start, prefix.end};
  for (std::uint32_t k = 0; k < sem.references.size(); ++k) {
    const model::Reference& r = sem.references[k];
    if (r.range != at) continue;
    if (const auto* local = std::get_if<model::resolution::Local>(&r.resolution)) {
      if (model::index(local->symbol) >= sem.symbols.size()) return true;
      const model::Symbol& target = sem.symbol(local->symbol);
      const std::string_view text = scope.sources()[s].text;
      switch (target.kind) {
        case model::SymbolKind::Module:
          return target.name == module;
        case model::SymbolKind::Instance:
        case model::SymbolKind::Port:
        case model::SymbolKind::Variable:
        case model::SymbolKind::Net: {
          // An instance's statement, or a declaration typed with an interface, names the module.
          const TextRange range = target.kind == model::SymbolKind::Instance
                                      ? TextRange{0, target.name_range.start}
                                      : target.range;
          if (range.end > text.size() || range.start > range.end) return true;
          if (target.kind != model::SymbolKind::Instance)
            return scope::contains_word(text.substr(range.start, range.end - range.start), module);
          return instance_of(text, target.name_range) == module;
        }
        default:
          return false;
      }
    }
    if (std::holds_alternative<model::resolution::Inherited>(r.resolution)) return false;
    const ws::ExternalTarget* t = a->externals.get(model::ReferenceId{k});
    if (t != nullptr && !std::holds_alternative<ws::target::Missing>(*t)) return r.name == module;
    return true;
  }
  return true;
}

// The sources that may select `port` through a macro (`t.u.`PORT): those
// that invoke a macro whose code, however deep, spells it, or that may
// paste it (`t.u.`CAT(en, _i)). Their tokens are read as those that spell
// the selection are; the word search alone would skip them.
std::vector<std::uint32_t> selecting_through_macros(scope::Scope& scope, scope::TokenPasting& pasting,
                                                    std::span<const std::string> writers) {
  std::vector<std::string> words;
  for (const std::string& w : writers) {
    if (scope::is_word(w)) words.push_back(w);
  }
  std::vector<std::uint32_t> out;
  if (!words.empty()) out = scope.holding_any(words);
  const std::vector<std::uint32_t> pasted = pasting.sources();
  out.insert(out.end(), pasted.begin(), pasted.end());
  return out;
}

// Selections of the port through a path (`u.port`, `top.u.port`, `bus.port`)
// anywhere in the project that may reach it: its removal would leave them
// naming nothing. The port may stand there as written or as a macro that
// may write it.
// The texts are read side by side on `pool` when one is given, and only those
// that changed since the scope's cache last read them for this port: a short
// port name stops the search at nearly every name of every text (a port `a`
// over bench_project's 4,000 files took 11 ms on one thread).
Refusable<support::Unit> check_paths(scope::Scope& scope, std::string_view module, std::string_view port,
                                     support::WorkerPool* pool) {
  const auto sources = scope.sources();
  std::vector<std::uint32_t> selecting = scope.passing(
      fmt::format("may select {}", port),
      [&](std::string_view text) { return check::may_select_word(text, port); }, pool);
  const std::string name(port);
  const std::vector<std::string> writers = scope::macros_writing(scope, std::span(&name, 1));
  scope::TokenPasting pasting(scope);
  const std::vector<std::uint32_t> more = selecting_through_macros(scope, pasting, writers);
  selecting.insert(selecting.end(), more.begin(), more.end());
  std::sort(selecting.begin(), selecting.end());
  selecting.erase(std::unique(selecting.begin(), selecting.end()), selecting.end());
  // Whether the token `t` of source `s` spells the port, or is a macro that may write it.
  const auto spells = [&](std::uint32_t s, const Token& t) {
    if (!t.is_macro()) return t.kind == TokenKind::Ident && scope::plain_name(t.text) == port;
    const std::string_view macro = vlog_parser::defines::directive_word(t.text);
    return std::binary_search(writers.begin(), writers.end(), macro) ||
           pasting.may_write(sources[s].text.substr(t.start), port);
  };
  // Each place: the source, the offset, and the text shown for it.
  struct Found {
    std::uint32_t source;
    std::uint32_t offset;
    std::string shown;
  };
  std::vector<Found> found;
  for (const std::uint32_t s : selecting) {
    const vlog_parser::lexer::TokenList* tokens = scope.tokens(s);
    if (tokens == nullptr) continue;
    for (std::size_t i = 2; i < tokens->size(); ++i) {
      const Token& t = (*tokens)[i];
      if (t.kind != TokenKind::Ident || !is_symbol((*tokens)[i - 1], ".") || !spells(s, t)) continue;
      const std::optional<std::size_t> prefix = path_prefix(*tokens, i);
      if (!prefix || !may_select_port(scope, s, (*tokens)[*prefix], module)) continue;
      const std::string place =
          fmt::format("{}:{}", scope::display(sources[s].path), tokens->line_column(t).first);
      found.push_back(
          {s, t.start, t.is_macro() ? fmt::format("{} (through `{}`)", place, first_line(t.text)) : place});
    }
  }
  // An invocation may hand the port to a path a macro writes (`HIER(en_i)
  // under `define HIER(x) t.u.x): the path is written in the macro, so
  // tarvek counts it as one that may reach the port.
  for (const check::HandedPath& h : check::handed_to_paths(scope, port, writers, pool)) {
    found.push_back({h.source, h.offset,
                     fmt::format("{}:{} (through `{}`)", scope::display(sources[h.source].path), h.line,
                                 first_line(h.invocation))});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.source != b.source ? a.source < b.source : a.offset < b.offset;
  });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Found& a, const Found& b) {
                            return a.source == b.source && a.offset == b.offset;
                          }),
              found.end());
  std::vector<std::string> places;
  for (std::size_t k = 0; k < found.size() && k < 5; ++k) places.push_back(found[k].shown);
  const std::size_t more_places = found.size() - places.size();
  if (places.empty()) return support::Unit{};
  const std::string rest = more_places == 0 ? std::string() : fmt::format(" and {} more", more_places);
  return support::fail(
      fmt::format("`{}` is still named through a hierarchical path at {}{}, which would then name nothing; "
                  "remove those uses first.",
                  port, fmt::join(places, ", "), rest));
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
                                            const ast::SourceFile& parsed, std::string_view module,
                                            std::string_view port, std::vector<TextEdit>& edits,
                                            std::vector<std::string>& notes,
                                            std::vector<TextRange>& placeholders) {
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(parsed.items, all);
  // Made for the first note: most removals write none.
  std::optional<vlog_parser::line_index::LineIndex> lines;
  const auto line = [&](std::uint32_t offset) {
    if (!lines) lines.emplace(text);
    return line_of(*lines, offset);
  };
  std::uint32_t updated = 0;
  for (const ast::Instantiation* inst : all) {
    if (inst->module != module) continue;
    for (const ast::Instance& instance : inst->instances) {
      if (const auto* ordered = std::get_if<ast::connections::Ordered>(&instance.connections)) {
        if (ordered->entries.empty()) continue;
        return support::fail(fmt::format(
            "`{}` in {} connects `{}`'s ports by position; dropping one would silently re-bind the rest, so "
            "tarvek made no edits — give it named connections first.",
            instance.name, scope::display(path), module));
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
              instance.name, scope::display(path), line(instance.name_range.start), port));
        }
        continue;
      }
      const std::vector<Directive> directives = list_directives(instance.connection_directives);
      auto removed = remove_element(text, spans, *at, directives);
      if (!removed) return support::fail(std::move(removed).error());
      const TextRange entry = spans[*at];
      const std::string_view written = text.substr(entry.start, entry.end - entry.start);
      if (written == placeholder_entry(port)) {
        const auto at = static_cast<std::uint32_t>(entry.start + port.size() + 2);
        placeholders.push_back({at, static_cast<std::uint32_t>(at + kPlaceholder.size())});
      }
      if (!plain_entry(written, port)) {
        notes.push_back(fmt::format("`{}` at {}:{} was deleted with the port.", written, scope::display(path),
                                    line(entry.start)));
      }
      edits.insert(edits.end(), removed->begin(), removed->end());
      ++updated;
    }
  }
  return updated;
}

void macro_notes(scope::Scope& scope, std::uint32_t source, std::string_view port,
                 std::vector<std::string>& notes) {
  const std::string file = scope::display(scope.sources()[source].path);
  for (const scope::ArgumentSite& site : scope.macro_argument_sites(source, port)) {
    notes.push_back(fmt::format(
        "`{}` appears in the arguments of the macro invocation `{}` at {}:{}; a macro invocation is one "
        "opaque "
        "token to tarvek, so nothing was removed there and that expansion now names a port `{}`'s module no "
        "longer has.",
        port, site.macro_name, file, site.line, port));
  }
  for (const scope::DefineSite& site : scope.define_sites(source, port)) {
    if (site.kind != scope::DefineSite::Kind::Body) continue;
    notes.push_back(
        fmt::format("`{}` appears in the body of macro `{}` at {}:{}; tarvek does not preprocess, so that "
                    "body still names "
                    "the removed port.",
                    port, site.macro_name, file, site.line));
  }
}

std::uint32_t line_start(std::string_view text, std::uint32_t offset) {
  const std::size_t feed = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  return feed == std::string_view::npos ? 0 : static_cast<std::uint32_t>(feed + 1);
}

// Whether only spaces and tabs stand before `offset` on its line.
bool starts_line(std::string_view text, std::uint32_t offset) {
  const std::string_view before = text.substr(line_start(text, offset), offset - line_start(text, offset));
  return std::all_of(before.begin(), before.end(), is_space_or_tab);
}

// In an ANSI header a port that writes no direction, kind or type inherits
// those of the port before it. When the removed port passes its own on to
// the port after it, that port gets them written out, so that it does not
// inherit another port's instead.
std::optional<TextEdit> keep_inherited(std::string_view text, const ast::item::Module& decl,
                                       std::size_t removed) {
  const auto* ansi = std::get_if<ast::port_list::Ansi>(&decl.ports);
  if (ansi == nullptr || removed + 1 >= ansi->ports.size()) return std::nullopt;
  const ast::AnsiPort& gone = *(ansi->ports.begin() + removed);
  const ast::AnsiPort& next = *(ansi->ports.begin() + removed + 1);
  const TextRange passed = check::written_prefix(gone, text);
  if (passed.start == passed.end || check::written_prefix(next, text).start != next.name_range.start)
    return std::nullopt;
  std::string prefix(text.substr(passed.start, passed.end - passed.start));
  if (!prefix.empty() && prefix.back() != ' ' && prefix.back() != '\t') prefix.push_back(' ');
  // Line breaks inside the copied text would not fit the next port's place.
  for (char& c : prefix) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // A port on a line of its own takes the removed port's indentation too, so
  // that a header written one port per line stays aligned.
  const std::uint32_t line = line_start(text, next.range.start);
  if (line != line_start(text, gone.range.start) && starts_line(text, next.range.start) &&
      starts_line(text, gone.range.start)) {
    return TextEdit{{line, next.range.start}, line_indent(text, gone.range.start) + prefix};
  }
  return TextEdit{{next.range.start, next.range.start}, std::move(prefix)};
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
  const bool alone = std::all_of(before.begin(), before.end(), is_space_or_tab) &&
                     std::all_of(rest.begin(), rest.end(),
                                 [](char c) { return is_space_or_tab(c) || c == '\r' || c == '\n'; });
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

Refusable<Plan> plan_remove(scope::Scope& scope, const LocatedModule& module, std::string_view port,
                            Trees* trees) {
  Trees made_here;
  Trees& parses = trees != nullptr ? *trees : made_here;
  const auto sources = scope.sources();
  const std::string gone = fmt::format("tarvek can no longer find the declaration of `{}`.", module.name);
  if (module.source >= sources.size()) return support::fail(gone);
  const std::string_view text = sources[module.source].text;
  const auto found = ast::find_module(parses.of(text).items, module.name);
  if (!found) return support::fail(gone);
  const ast::item::Module& decl = *found->first;
  const std::vector<DeclaredPort> declared = declared_ports(decl);
  const auto it =
      std::find_if(declared.begin(), declared.end(), [&](const DeclaredPort& p) { return p.name == port; });
  if (it == declared.end())
    return support::fail(fmt::format("`{}` has no port named `{}`.", module.name, port));
  const std::vector<TextRange> spans = element_spans(declared);
  const std::vector<Directive> directives = list_directives(decl.port_directives);
  const auto index = static_cast<std::size_t>(it - declared.begin());
  auto header = remove_element(text, spans, index, directives);
  if (!header) return support::fail(std::move(header).error());
  std::vector<TextEdit> own = std::move(*header);
  if (std::optional<TextEdit> written = keep_inherited(text, decl, index)) own.push_back(std::move(*written));
  if (std::holds_alternative<ast::port_list::NonAnsi>(decl.ports)) {
    auto body = body_deletions(text, decl, module.name, port);
    if (!body) return support::fail(std::move(body).error());
    own.insert(own.end(), body->begin(), body->end());
  }
  if (auto unused = check_unused(scope, parses, module, decl, found->second, port, own); !unused)
    return support::fail(std::move(unused).error());
  if (auto paths = check_paths(scope, module.name, port, parses.pool()); !paths)
    return support::fail(std::move(paths).error());

  const std::vector<std::uint32_t> hosts = parsed_spelling(scope, module.name, parses);
  Plan plan;
  plan.add(module.source, std::move(own));
  for (const std::uint32_t s : hosts) {
    std::vector<TextEdit> edits;
    std::vector<TextRange> placeholders;
    auto count = remove_connections(sources[s].path, sources[s].text, parses.of(sources[s].text), module.name,
                                    port, edits, plan.notes, placeholders);
    if (!count) return support::fail(std::move(count).error());
    for (const TextRange r : placeholders) plan.placeholders.emplace_back(s, r);
    plan.instantiations += *count;
    plan.add(s, std::move(edits));
  }
  if (auto written = check_macro_instances(scope, parses, module.name); !written)
    return support::fail(std::move(written).error());
  if (auto spelled = check_port_spellings(scope, module, port, plan); !spelled)
    return support::fail(std::move(spelled).error());
  if (auto unread = check_unread_instances(scope, hosts, parses, module.name); !unread)
    return support::fail(std::move(unread).error());
  std::vector<std::uint32_t> touched{module.source};
  for (const EditGroup& g : plan.edits) touched.push_back(g.first);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (const std::uint32_t s : touched) macro_notes(scope, s, port, plan.notes);

  // The signatures are read side by side from the parses the operation holds.
  std::vector<const ast::SourceFile*> files;
  files.reserve(plan.edits.size());
  for (const EditGroup& g : plan.edits) files.push_back(&parses.of(sources[g.first].text));
  std::vector<Shape> shapes(files.size());
  support::for_each(parses.pool(), files.size(),
                    [&](std::size_t k) { shapes[k] = shape(*files[k], module.name); });
  for (std::size_t k = 0; k < plan.edits.size(); ++k) {
    const std::uint32_t s = plan.edits[k].first;
    Shape& expected = shapes[k];
    if (s == module.source && expected.ports) erase_first(*expected.ports, port);
    for (auto& [name, connections] : expected.instances) erase_first(connections, port);
    plan.shapes.emplace_back(s, std::move(expected));
  }
  return plan;
}

std::optional<PortAt> port_at(const ast::SourceFile& file, std::uint32_t offset) {
  std::optional<std::string> name = module_at(file.items, offset);
  if (!name) return std::nullopt;
  const auto found = ast::find_module(file.items, *name);
  if (!found) return std::nullopt;
  const std::vector<DeclaredPort> declared = declared_ports(*found->first);
  for (const DeclaredPort& p : declared) {
    if (holds(p.range, offset)) return PortAt{std::move(*name), p.name};
  }
  std::optional<std::string> port;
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
  if (!port) return std::nullopt;
  return PortAt{std::move(*name), std::move(*port)};
}

Refusable<Removal> removal(std::span<const scope::Source> sources, std::string_view path,
                           std::uint32_t offset, scope::Cache* cache, const ast::SourceFile* asked,
                           support::WorkerPool* pool) {
  const std::vector<scope::FileText> files = scope::file_texts(sources);
  return removal(scope::Project{files, nullptr, cache}, path, offset, asked, pool);
}

Refusable<Removal> removal(const scope::Project& project, std::string_view path, std::uint32_t offset,
                           const ast::SourceFile* asked, support::WorkerPool* pool) {
  scope::Scope scope = scope::Scope::build(project);
  const std::optional<std::uint32_t> source = scope.index_of(path);
  if (!source) return support::fail(not_in_scope(path));
  Trees trees(pool);
  if (asked != nullptr) trees.lend(*asked);
  std::optional<PortAt> at = port_at(trees.of(scope.sources()[*source].text), offset);
  if (!at) return support::fail(std::string("there is no module port at this position."));
  const std::string& name = at->module;
  auto located = locate_module(scope, module_target::Named{name});
  if (!located) return support::fail(std::move(located).error());
  if (located->source != *source) {
    return support::fail(
        fmt::format("`{}` is declared in more than one indexed file; tarvek will not guess which module's "
                    "ports these are.",
                    name));
  }
  if (auto listed = check_listed_files(project, at->port); !listed)
    return support::fail(std::move(listed).error());
  const std::string action = fmt::format("removing port `{}` from `{}`", at->port, name);
  // A bind there may connect the port with `.*`, which no spelling of the port shows.
  if (auto outside = check_outside(scope, name, action); !outside)
    return support::fail(std::move(outside).error());
  // An instance there keeps its connection of the port, a use or a path its name.
  const std::string_view concerned[] = {at->port, name};
  if (auto directive = check_directive_code(scope, concerned, action); !directive)
    return support::fail(std::move(directive).error());
  auto plan = plan_remove(scope, *located, at->port, &trees);
  if (!plan) return support::fail(std::move(plan).error());
  plan->port = at->port;
  auto finished = finish(scope, std::move(*plan), name, action, &trees);
  if (!finished) return support::fail(std::move(finished).error());
  return Removal{std::move(finished->edit), std::move(at->port), finished->instantiations};
}

}  // namespace vlog_refactor::ports
