/*
 * Adds one port at the end of a module's port list and connects it at the module's instances. The
 * user's declaration is first checked and reduced to a name, a direction and its text. Planning
 * then edits the module's header, and its body if the ports are non-ANSI, before it visits the
 * sources that spell the module's name. Edits, notes and the shape each edited file must show
 * afterwards collect in one plan, which is handed on for finishing. A refusal at any step ends the
 * whole operation, and one set of parse trees serves all steps.
 */
#include "vlog_refactor/ports/add.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>

#include "support/unicode.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/check/new_name.h"
#include "vlog_refactor/ports/drivers.h"
#include "vlog_refactor/ports/insert.h"
#include "vlog_refactor/ports/macro_instances.h"
#include "vlog_refactor/ports/signals.h"
#include "vlog_refactor/ports/spellings.h"
#include "vlog_refactor/ports/unread_entries.h"
#include "vlog_refactor/ports/unread_items.h"
#include "vlog_refactor/scope/macro_writers.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
using scope::is_symbol;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

// Says which token scan_header stops at. A semicolon met while the port list is sought means that
// the header has none.
enum class Scan : std::uint8_t { PortList, HeaderEnd };

// From the first token after the module's name: the "(" that opens its port
// list, or the ";" that ends its header; a parameter list after "#" is
// stepped over.
std::optional<std::uint32_t> scan_header(std::span<const Token> tokens, std::uint32_t name_end, Scan what) {
  // Tokens up to the end of the module's name are passed first, so semicolons and parentheses of
  // earlier modules in the file do not count.
  std::size_t i = 0;
  while (i < tokens.size() && tokens[i].start < name_end) ++i;
  while (i < tokens.size() && tokens[i].kind != TokenKind::Eof) {
    const Token& t = tokens[i];
    if (is_symbol(t, "#")) {
      // The parameter group is stepped over as a whole, because its opening parenthesis would
      // otherwise be taken for the port list's. If it is not closed, nothing after it can be
      // placed and the scan gives up.
      const auto [closed, next] = skip_group(tokens, i + 1);
      if (!closed) return std::nullopt;
      i = next;
    } else if (is_symbol(t, ";")) {
      return what == Scan::HeaderEnd ? std::optional(t.start) : std::nullopt;
    } else if (what == Scan::PortList && is_symbol(t, "(")) {
      // The parenthesis is returned only if its group closes, so no edit is placed in a list that
      // runs on to the end of the file.
      if (!skip_group(tokens, i).first) return std::nullopt;
      return t.start;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

// The start of the last edit, which the callers test against conditional directives as the place
// of the new entry; 0 if there are no edits.
std::uint32_t last_start(std::span<const TextEdit> edits) {
  return edits.empty() ? 0 : edits.back().range.start;
}

Refusable<support::Unit> guard(std::span<const Directive> directives, std::uint32_t offset,
                               const std::string& what, const scope::FileText& file, Plan& plan) {
  return guard_conditionals(directives, offset, what, file.text, file.path, plan.notes);
}

// The declaration of a non-ANSI module's new port among its body items.
Refusable<TextEdit> body_edit(std::span<const Token> tokens, std::string_view text,
                              const ast::item::Module& decl, TextRange module_range, const NewPort& port) {
  const ast::Item* last_port = nullptr;
  for (const ast::Item& item : decl.items) {
    if (ast::get_if<ast::item::PortDecl>(item.kind) != nullptr) last_port = &item;
  }
  if (last_port != nullptr) {
    // The new declaration goes below the last port declaration and past the comments on its line,
    // so that those stay beside the port they describe. It copies that line's indentation.
    const std::uint32_t at = after_same_line_comments(text, last_port->range.end).first;
    return TextEdit{{at, at},
                    fmt::format("\n{}{};", line_indent(text, last_port->range.start), port.declaration)};
  }
  if (!decl.items.empty()) {
    const ast::Item& first = decl.items.front();
    const auto leading = first.meta.leading();
    // Without any port declaration the new one goes before the first item and before that item's
    // leading comments, which keeps them attached to it. The insertion point is already indented,
    // so only the item pushed to the next line needs the indentation written again.
    const std::uint32_t at = leading.empty() ? first.range.start : leading.begin()->start;
    return TextEdit{{at, at}, fmt::format("{};\n{}", port.declaration, line_indent(text, at))};
  }
  // An empty body has no item to go by, so the declaration follows the header's semicolon, two
  // blanks deeper than the module's line.
  const std::optional<std::uint32_t> semi = scan_header(tokens, decl.name_range.end, Scan::HeaderEnd);
  if (!semi) return support::fail(std::string("tarvek cannot find where this module's header ends."));
  return TextEdit{{*semi + 1, *semi + 1},
                  fmt::format("\n{}  {};", line_indent(text, module_range.start), port.declaration)};
}

// The header (and body) edits of the module's own file, guarded.
Refusable<std::vector<TextEdit>> header_edits(scope::Scope& scope, const LocatedModule& module,
                                              const ast::item::Module& decl, TextRange module_range,
                                              std::span<const DeclaredPort> declared, const NewPort& port,
                                              Plan& plan) {
  const scope::FileText file = scope.sources()[module.source];
  const vlog_parser::lexer::TokenList* lexed = scope.tokens(module.source);
  if (lexed == nullptr) {
    return support::fail(
        fmt::format("{} does not lex, so tarvek will not edit it.", scope::display(file.path)));
  }
  const std::span<const Token> tokens = lexed->tokens();
  const std::string list_what = fmt::format("`{}`'s port list", module.name);
  const std::vector<Directive> directives = list_directives(decl.port_directives);
  const std::vector<TextRange> spans = element_spans(declared);
  if (std::holds_alternative<ast::port_list::Absent>(decl.ports)) {
    if (!decl.imports.empty()) {
      return support::fail(
          fmt::format("`{}` writes an `import` in its header and has no port list; write `()` first and "
                      "tarvek will fill it in.",
                      module.name));
    }
    // The list is written just before the semicolon, so `module m;` becomes `module m (input
    // en);`. The whole declaration stands in it, and the body needs no edit.
    const std::optional<std::uint32_t> semi = scan_header(tokens, decl.name_range.end, Scan::HeaderEnd);
    if (!semi) return support::fail(std::string("tarvek cannot find where this module's header ends."));
    return std::vector<TextEdit>{{{*semi, *semi}, fmt::format(" ({})", port.declaration)}};
  }
  const std::optional<std::uint32_t> open = scan_header(tokens, decl.name_range.end, Scan::PortList);
  // The opening parenthesis is indispensable only for an empty list; otherwise the ranges of the
  // present ports show where the list ends.
  if (declared.empty() && !open)
    return support::fail(std::string("tarvek cannot find this module's port list."));
  // A non-ANSI list with entries gets the bare name, and the declaration goes into the body. If it
  // has no entries, the full declaration is written into the list, as in an ANSI header.
  const bool non_ansi = std::holds_alternative<ast::port_list::NonAnsi>(decl.ports) && !declared.empty();
  std::vector<TextEdit> edits =
      append_to_list(file.text, open, spans, non_ansi ? std::string_view(port.name) : port.declaration);
  if (auto ok = guard(directives, last_start(edits), list_what, file, plan); !ok)
    return support::fail(std::move(ok).error());
  if (!non_ansi) return edits;
  auto body = body_edit(tokens, file.text, decl, module_range, port);
  if (!body) return support::fail(std::move(body).error());
  const std::vector<Directive> in_body = body_directives(decl.items);
  const std::string body_what = fmt::format("the body of `{}`", module.name);
  // The body edit is tested on its own, against the directives among the items, because the port
  // list's directives say nothing about this place.
  if (auto ok = guard(in_body, body->range.start, body_what, file, plan); !ok)
    return support::fail(std::move(ok).error());
  // The body stands after the header, so the edit is appended last.
  edits.push_back(std::move(*body));
  return edits;
}

// How the new port is tied at one instance: to the signal of its name, or
// to nothing because no such signal is visible or something already drives it.
struct Tie {
  // A signal of the port's name can be connected at the instance.
  bool visible = false;
  // What drives that signal already. It is looked for only if the signal is visible and the new
  // port may drive, so an empty value for an input does not mean that the signal has no driver.
  std::optional<Driver> driven;
  bool to_signal() const { return visible && !driven; }
};

// What a positional instance must connect for the new port to land last:
// the count of the module's ports, unless its port list holds an entry
// tarvek does not read (`unread` then describes it), which may declare any
// number of ports.
struct PortCount {
  std::size_t declared = 0;
  std::string unread;
};

// Gives every instance of the module in source `s` its connection of the new
// port; a refusal when an instance cannot be edited safely. `starred` gets the
// positions, in the file's instances of the module, of the `.*` instances
// given an explicit connection.
Refusable<support::Unit> connect_in(scope::Scope& scope, std::uint32_t s, const LocatedModule& module,
                                    const PortCount& count, const NewPort& port, Plan& plan, Trees& trees,
                                    std::vector<std::size_t>& starred) {
  const scope::FileText file = scope.sources()[s];
  const std::string_view text = file.text;
  std::vector<ast::EnclosedInstantiation> all;
  collect_instantiations(trees.of(text).items, std::nullopt, all);
  const vlog_parser::line_index::LineIndex lines(text);
  const std::string shown = scope::display(file.path);
  std::vector<std::string> placeholders;
  std::vector<std::string> empties;
  std::vector<std::string> driven_notes;
  std::vector<TextEdit> edits;
  std::vector<std::string> empty_notes;
  std::uint32_t edited = 0;
  // Per enclosing module, what drives the signal of the port's name there
  // (found once, then the connections this operation makes).
  std::map<const ast::item::Module*, std::optional<Driver>> drivers;
  Signals signals(scope, s);
  // Decides how one instance is tied, and writes the note if a driver prevents the connection. An
  // input only reads the signal, so visibility is enough for it. For a port that may drive, a
  // second driver has to be ruled out first, which takes an enclosing declaration to search.
  const auto tie = [&](const ast::EnclosedInstantiation& e, const ast::Instance& instance) -> Refusable<Tie> {
    auto visible = signals.connectable(instance.name_range.start, port.name);
    if (!visible) return support::fail(std::move(visible).error());
    Tie t{*visible, std::nullopt};
    if (!t.visible || !may_drive(port.direction) || !e.decl) return t;
    // The note must tell what the caller will write: the placeholder in a named list, nothing in a
    // positional one.
    const std::string_view left = std::holds_alternative<ast::connections::Named>(instance.connections)
                                      ? "as `/* TODO: connect */`"
                                      : "empty";
    // One instance in the text can stand for many copies, and each would drive the same signal, so
    // it counts as driven whatever else the module holds. The map is left alone, because no
    // connection is made and the signal stays free for another instance.
    if (replicated(*e.decl->module, instance)) {
      // The description may stay empty, since the note is written here and the callers only ask
      // whether a driver is set.
      t.driven = Driver{instance.name_range.start, {}};
      driven_notes.push_back(
          fmt::format("{} is an instance array or stands in a generate loop, so each copy would drive `{}`; "
                      "the new port's "
                      "connection there was left {}.",
                      at_site(instance.name, file.path, lines, instance.name_range.start), port.name, left));
      return t;
    }
    // The search runs at the first instance in each enclosing module; later instances there read
    // the stored answer.
    const auto [it, fresh] = drivers.try_emplace(e.decl->module);
    if (fresh) it->second = driver_in(scope, trees, s, *e.decl, port.name);
    t.driven = it->second;
    if (t.driven) {
      driven_notes.push_back(fmt::format(
          "`{}` is already driven in `{}` by {} at {}:{}, so the new port's connection at {} was left {}.",
          port.name, e.decl->module->name, t.driven->what, shown, line_of(lines, t.driven->offset),
          at_site(instance.name, file.path, lines, instance.name_range.start), left));
    } else if (may_drive(port.direction)) {
      // The connection about to be made becomes the driver for the instances that follow. With a
      // new output `q` and instances u1 and u2 in one module, u1 is connected to `q`, and u2 is
      // left open with a note that names the new port of u1. A `.*` instance that binds `q`
      // without an edit is recorded in the same way, because it passes through here too.
      it->second = Driver{instance.name_range.start, fmt::format("the new port of `{}`", instance.name)};
    }
    return t;
  };
  const auto append = [&](const ast::Instance& instance, std::span<const TextRange> spans,
                          std::string_view value) -> Refusable<support::Unit> {
    // An empty list has no first entry to search back from, so the flag is false and the 0 only
    // fills the argument.
    const std::optional<std::uint32_t> open =
        conn_list_open(text, instance.range.end, !spans.empty(), spans.empty() ? 0 : spans.front().start);
    if (!open) return support::fail(missing_parens(instance.name, file.path));
    std::vector<TextEdit> added = append_to_list(text, open, spans, value);
    const std::string what = fmt::format("the connection list of `{}` in {}", instance.name, shown);
    // The guard runs before the edits are kept, since a new entry could land inside an `ifdef arm
    // of the connection list.
    if (auto ok = guard(list_directives(instance.connection_directives), last_start(added), what, file, plan);
        !ok)
      return ok;
    edits.insert(edits.end(), added.begin(), added.end());
    // Counts instances and not text edits, since one connection may take several edits.
    ++edited;
    return support::Unit{};
  };
  std::size_t position = 0;
  for (const ast::EnclosedInstantiation& e : all) {
    if (e.instantiation->module != module.name) continue;
    for (const ast::Instance& instance : e.instantiation->instances) {
      // The position advances for each instance of the module, also for those skipped below,
      // because expected_shape looks the recorded positions up in its own list of all instances.
      const std::size_t at = position++;
      std::vector<TextRange> spans;
      if (const auto* named = std::get_if<ast::connections::Named>(&instance.connections)) {
        bool star = false;
        bool connected = false;
        for (const ast::Connection& c : named->entries) {
          // The range of a `.*` entry is collected like the others, so that the new connection is
          // placed after the last entry of whatever kind.
          spans.push_back(c.range);
          star = star || c.name == "*";
          connected = connected || c.name == port.name;
        }
        // An instance that already names the port is left as it is; a second connection to the
        // same port would be an error.
        if (connected) continue;
        const Refusable<Tie> tied = tie(e, instance);
        if (!tied) return support::fail(tied.error());
        const Tie& t = *tied;
        // `.*` binds the port by itself where it can; elsewhere it would bind
        // nothing or a driven signal, so the connection is written out.
        if (star && t.to_signal()) continue;
        // Tells expected_shape that this `.*` instance gains a written entry. One that binds the
        // port by itself keeps its list unchanged and must not be recorded.
        if (star) starred.push_back(at);
        std::string value = port.name;
        if (!t.to_signal()) {
          value = kPlaceholder;
          // A driven signal already has its own note from the tie, so only sites without a visible
          // signal are gathered here.
          if (!t.visible)
            placeholders.push_back(at_site(instance.name, file.path, lines, instance.name_range.start));
        }
        if (auto ok = append(instance, spans, fmt::format(".{}({})", port.name, value)); !ok) return ok;
        continue;
      }
      const auto& ordered = std::get<ast::connections::Ordered>(instance.connections).entries;
      // A single entry added to an empty list would connect the module's first port, which is the
      // new one only if the module had none. The list is therefore left empty and a note says so.
      if (ordered.empty()) {
        empty_notes.push_back(
            fmt::format("`{}` at {}:{} writes an empty connection list, so `{}` is left unconnected there.",
                        instance.name, shown, line_of(lines, instance.name_range.start), port.name));
        continue;
      }
      if (!count.unread.empty()) {
        return support::fail(
            fmt::format("`{}` in {} connects `{}`'s ports by position, and its port list holds {}, which may "
                        "declare any number of ports, so tarvek cannot tell where a new one goes; give it "
                        "named connections first.",
                        instance.name, shown, module.name, count.unread));
      }
      // The new port is the last one, so an appended entry reaches it only if each earlier port
      // has its entry. With 3 declared ports and 2 connections, the added third entry would
      // connect the old third port instead.
      if (ordered.size() != count.declared) {
        return support::fail(
            fmt::format("`{}` in {} connects {} of `{}`'s {} port(s) by position, so tarvek cannot tell "
                        "where a new one goes; "
                        "give it named connections first.",
                        instance.name, shown, ordered.size(), module.name, count.declared));
      }
      for (const ast::OrderedConn& c : ordered) spans.push_back(c.range);
      const Refusable<Tie> tied = tie(e, instance);
      if (!tied) return support::fail(tied.error());
      const Tie& t = *tied;
      std::string value = port.name;
      if (!t.to_signal()) {
        // The entry is still added but left empty, so the list has one position for each port and
        // the new port stays open.
        value.clear();
        if (!t.visible)
          empties.push_back(at_site(instance.name, file.path, lines, instance.name_range.start));
      }
      if (auto ok = append(instance, spans, value); !ok) return ok;
    }
  }
  plan.notes.insert(plan.notes.end(), empty_notes.begin(), empty_notes.end());
  plan.notes.insert(plan.notes.end(), driven_notes.begin(), driven_notes.end());
  // Sites without a signal are joined into one sentence for the file, instead of one note for each
  // instance.
  if (!placeholders.empty()) {
    plan.notes.push_back(fmt::format(
        "no signal named `{}` is in scope at {}, so its connection was left as `/* TODO: connect */`.",
        port.name, fmt::join(placeholders, ", ")));
  }
  if (!empties.empty()) {
    plan.notes.push_back(fmt::format(
        "no signal named `{}` is in scope at {}, so the new positional connection was left empty.", port.name,
        fmt::join(empties, ", ")));
  }
  plan.instantiations += edited;
  plan.add(s, std::move(edits));
  return support::Unit{};
}

// The signature a file must show once the port is added; `starred` are the
// positions of the `.*` instances given an explicit connection.
Shape expected_shape(const ast::SourceFile& file, bool own, const NewPort& port, std::string_view module,
                     std::span<const std::size_t> starred) {
  // Starts from the present shape of the file and replays the addition by the rules connect_in
  // follows: empty lists, instances that already name the port and `.*` instances left alone do
  // not change. A change to those rules there has to be made here as well.
  Shape out = shape(file, module);
  if (own && out.ports) out.ports->push_back(port.name);
  for (std::size_t k = 0; k < out.instances.size(); ++k) {
    std::vector<std::string>& connections = out.instances[k].second;
    if (connections.empty()) continue;
    const bool star = std::find(connections.begin(), connections.end(), "*") != connections.end();
    if (std::find(connections.begin(), connections.end(), port.name) != connections.end() ||
        (star && std::find(starred.begin(), starred.end(), k) == starred.end()))
      continue;
    // A positional connection is an empty string in the shape, and a named one is its port's name.
    // The list {"a", "b"} therefore gains the new name, while {"", ""} gains another empty string.
    const bool named =
        std::any_of(connections.begin(), connections.end(), [](const std::string& c) { return !c.empty(); });
    connections.push_back(named ? port.name : std::string());
  }
  return out;
}

// Invocations inside the module of macros whose code may write the new
// port's name (`define H(x) t.u_leaf.x invoked as `H(en_i)): what the name
// meant there, an instance above or a name imported, the port would take,
// and the check of the edited design does not expand macros to see it. A
// header the module includes pastes its invocations there too, and one
// invoked in another's arguments runs there as well.
Refusable<support::Unit> check_written_by_macros(scope::Scope& scope, const LocatedModule& module,
                                                 TextRange module_range, std::string_view name) {
  const std::string wanted(name);
  const std::vector<std::string> writers = scope::macros_writing(scope, std::span(&wanted, 1));
  if (writers.empty()) return support::Unit{};
  const auto writes = [&](const vlog_parser::macro_text::Invoked& i) {
    // The binary search needs the macro names in ascending order, as macros_writing has to deliver
    // them.
    return std::binary_search(writers.begin(), writers.end(), i.written);
  };
  std::vector<std::string> places;
  std::size_t found = 0;
  const auto read = [&](std::uint32_t source, std::optional<TextRange> within) {
    const vlog_parser::lexer::TokenList* tokens = scope.file_tokens(source);
    // A source without tokens adds no places.
    if (tokens == nullptr) return;
    const std::string shown = scope::display(scope.path_of(source));
    for (const Token& t : *tokens) {
      if (!t.is_macro() || (within && (t.start < within->start || t.end > within->end)) ||
          !vlog_parser::macro_text::each_invoked(t.text, writes))
        continue;
      // Each match is counted, but only the first five are listed: with 7 found, the sentence
      // names five places and ends in ` and 2 more`.
      if (++found <= 5)
        places.push_back(
            fmt::format("{}:{} (through `{}`)", shown, tokens->line_column(t).first, first_line(t.text)));
    }
  };
  // The module's own source is searched only within the module, since an invocation outside it
  // cannot come to mean the new port. A header pasted into the module has all of its text land
  // there, so it is read whole.
  read(module.source, module_range);
  for (const std::uint32_t header : scope.pasted_into(module.source, module_range))
    read(header, std::nullopt);
  if (places.empty()) return support::Unit{};
  const std::string rest =
      found == places.size() ? std::string() : fmt::format(" and {} more", found - places.size());
  return support::fail(fmt::format(
      "`{}` is written inside `{}` at {}{} by a macro whose code spells it, which would then name "
      "the new port; tarvek made no edits.",
      name, module.name, fmt::join(places, ", "), rest));
}

}  // namespace

Refusable<NewPort> read_declaration(std::string_view declaration) {
  const std::string_view trimmed = support::trim(declaration);
  if (trimmed.empty()) return support::fail(std::string("a port declaration cannot be empty."));
  const std::string not_single = fmt::format("`{}` is not a single ANSI port declaration.", trimmed);
  auto lexed = vlog_parser::lexer::tokenize(trimmed);
  if (!lexed) return support::fail(not_single);
  for (const Token& t : lexed->tokens()) {
    // Comments hang on the tokens they stand beside. A line comment would also hide whatever
    // follows the declaration on its line, such as the closing parenthesis.
    if (t.leading_count > 0 || t.has_trailing) {
      return support::fail(
          std::string("a port declaration tarvek writes into a header must carry no comment."));
    }
    if (t.kind == TokenKind::Directive || (t.kind == TokenKind::Ident && t.text.starts_with('`'))) {
      return support::fail(
          std::string("a port declaration tarvek writes into a header must contain no compiler directive or "
                      "macro call: tarvek "
                      "does not preprocess."));
    }
  }
  // The text is parsed as the whole port list of a throwaway module, and the result must be
  // exactly one module with an empty body and one port. `input a, input b` fails on the number of
  // ports, and text that closes the list and opens another module fails on the number of items.
  const auto probe = tolerant_tree(fmt::format("module __tarvek_port_probe ({});\nendmodule\n", trimmed));
  if (!probe.diagnostics.empty() || probe.file.items.size() != 1) return support::fail(not_single);
  const auto* m = ast::get_if<ast::item::Module>(probe.file.items.begin()->kind);
  if (m == nullptr || !m->items.empty() || !m->port_directives.empty()) return support::fail(not_single);
  const auto* ansi = std::get_if<ast::port_list::Ansi>(&m->ports);
  // A comma after the only port is refused too, because append_to_list is given the text as one
  // entry and the comma would be written into the header with it.
  if (ansi == nullptr || ansi->ports.size() != 1 || ansi->ports.begin()->comma)
    return support::fail(not_single);
  const ast::AnsiPort& p = *ansi->ports.begin();
  // A port without a direction would take that of the port before it in the header, so its meaning
  // would depend on where it lands.
  if (!p.direction) {
    return support::fail(fmt::format(
        "`{}` does not say a direction; a port tarvek adds must start with `input`, `output` or `inout`.",
        trimmed));
  }
  if (p.name.empty()) return support::fail(not_single);
  if (auto named = check::check_new_name(p.name); !named) return support::fail(std::move(named).error());
  return NewPort{std::string(p.name), std::string(trimmed), direction_in(*m, p.name)};
}

Refusable<Plan> plan_add(scope::Scope& scope, const LocatedModule& module, const NewPort& port,
                         Trees* trees) {
  Trees made_here;
  // The caller's trees are used if given, so files parsed while the module was located need not be
  // parsed again.
  Trees& parses = trees != nullptr ? *trees : made_here;
  const auto sources = scope.sources();
  const std::string gone = fmt::format("tarvek can no longer find the declaration of `{}`.", module.name);
  if (module.source >= sources.size()) return support::fail(gone);
  // The module is looked up again by name, because the located module carries its source and name
  // here, while the edits need its declaration in the tree.
  const auto found = ast::find_module(parses.of(sources[module.source].text).items, module.name);
  if (!found) return support::fail(gone);
  const std::vector<DeclaredPort> declared = declared_ports(*found->first);
  if (std::any_of(declared.begin(), declared.end(),
                  [&](const DeclaredPort& p) { return p.name == port.name; })) {
    return support::fail(fmt::format("`{}` already has a port named `{}`.", module.name, port.name));
  }
  // What the parser does not read in the body, and what macros write there, could already use the
  // new name. Both are checked before any edit is made.
  if (auto unread = check_unread_body(scope, module, port.name); !unread)
    return support::fail(std::move(unread).error());
  if (auto written = check_written_by_macros(scope, module, found->second, port.name); !written)
    return support::fail(std::move(written).error());
  // The plan stays local until it is returned, so a refusal further down drops the header edits
  // along with everything else.
  Plan plan;
  auto own = header_edits(scope, module, *found->first, found->second, declared, port, plan);
  if (!own) return support::fail(std::move(own).error());
  plan.add(module.source, std::move(*own));
  // The count is taken from the declaration before the addition, since the positional instances
  // still match the old port list.
  PortCount count{declared.size(), {}};
  if (const std::optional<Directive> unread = unread_port_entry(*found->first))
    count.unread = describe_unread(*unread, sources[module.source].path, sources[module.source].text);
  std::map<std::uint32_t, std::vector<std::size_t>> starred;
  // An instance has to spell the module's name, so only sources that do are visited. The module's
  // own source can be among them and then gets connections besides its header edit.
  const std::vector<std::uint32_t> hosts = parsed_spelling(scope, module.name, parses);
  // Instances in code the parser does not read, or written by macros, would be missed by
  // connect_in and left without the new port. They are looked for before any connection is
  // written.
  if (auto unread = check_unread_instances(scope, hosts, parses, module.name); !unread)
    return support::fail(std::move(unread).error());
  if (auto written = check_macro_instances(scope, parses, module.name); !written)
    return support::fail(std::move(written).error());
  for (const std::uint32_t s : hosts) {
    if (auto ok = connect_in(scope, s, module, count, port, plan, parses, starred[s]); !ok)
      return support::fail(std::move(ok).error());
  }
  // Shapes are made last, when the edited sources and the recorded `.*` positions are complete.
  // They are computed from the old texts; only the module's own source gains the port itself, and
  // a source without recorded positions gets an empty list.
  for (const EditGroup& g : plan.edits) {
    plan.shapes.emplace_back(
        g.first, expected_shape(parses.of(sources[g.first].text), g.first == module.source, port, module.name,
                                starred[g.first]));
  }
  return plan;
}

Refusable<Finished> add_port(std::span<const scope::Source> sources, const ModuleTarget& target,
                             std::string_view declaration, scope::Cache* cache, support::WorkerPool* pool) {
  const std::vector<scope::FileText> files = scope::file_texts(sources);
  return add_port(scope::Project{files, nullptr, cache}, target, declaration, pool);
}

Refusable<Finished> add_port(const scope::Project& project, const ModuleTarget& target,
                             std::string_view declaration, support::WorkerPool* pool) {
  // The declaration is read first, so a malformed one is refused before the project's scope is
  // built.
  auto port = read_declaration(declaration);
  if (!port) return support::fail(std::move(port).error());
  scope::Scope scope = scope::Scope::build(project);
  Trees trees(pool);
  auto located = locate_module(scope, target, &trees);
  if (!located) return support::fail(std::move(located).error());
  if (auto listed = check_listed_files(project, located->name); !listed)
    return support::fail(std::move(listed).error());
  // Completes the sentence of a refusal, for example "adding port `en_i` to `leaf`".
  const std::string action = fmt::format("adding port `{}` to `{}`", port->name, located->name);
  // Both names are checked: the module's, whose instances must all be found, and the port's, which
  // must not already mean something else.
  for (const std::string_view name : {std::string_view(located->name), std::string_view(port->name)}) {
    if (auto outside = check_outside(scope, name, action); !outside)
      return support::fail(std::move(outside).error());
  }
  // A declaration of the new name there would clash with the port, a use
  // would be taken by it, and an instance would be left unconnected.
  const std::string_view concerned[] = {port->name, located->name};
  if (auto directive = check_directive_code(scope, concerned, action); !directive)
    return support::fail(std::move(directive).error());
  auto plan = plan_add(scope, *located, *port, &trees);
  if (!plan) return support::fail(std::move(plan).error());
  plan->port = port->name;
  // The same trees are passed on, so that finishing can use the parses already made.
  return finish(scope, std::move(*plan), located->name, action, &trees);
}

}  // namespace vlog_refactor::ports
