/*
 * Builds the edit that gives one instance a named connection for each port its module declares and
 * it leaves out, or returns a single refusal sentence. propagate_ports picks the instance under
 * the cursor, locates its module, refuses lists it cannot read in full, works out the missing
 * names and runs the remaining checks; edits are collected only after that. A missing port `p`
 * becomes `.p(p)` when the parent has a signal to connect and no driver conflict is found, and
 * otherwise gets a placeholder with a note. The plan also carries the connection list expected
 * afterwards, which finish receives with the edits. The last two functions answer from a parse
 * alone, without building a scope.
 */
#include "vlog_refactor/ports/connect.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/check/compiled_unread.h"
#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/check/unread.h"
#include "vlog_refactor/ports/directions.h"
#include "vlog_refactor/ports/drivers.h"
#include "vlog_refactor/ports/insert.h"
#include "vlog_refactor/ports/signals.h"
#include "vlog_refactor/ports/spellings.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/ports/undecided_arm.h"
#include "vlog_refactor/ports/unread_entries.h"
#include "vlog_refactor/scope/arms.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

namespace {

// The statement's own range: from the module name through the ";" after its
// last instance (or that instance's end when no ";" follows).
TextRange statement_range(std::string_view text, const ast::Instantiation& inst) {
  // Starting from the module name's end gives a statement without instances a range as well. The
  // search for the ";" begins after the last instance, so one inside a comment in a connection
  // list does not end the range early.
  std::uint32_t end = inst.module_range.end;
  for (const ast::Instance& i : inst.instances) end = std::max(end, i.range.end);
  const std::size_t semi = end <= text.size() ? text.find(';', end) : std::string_view::npos;
  if (semi != std::string_view::npos) end = static_cast<std::uint32_t>(semi + 1);
  return {inst.module_range.start, end};
}

// Both pointers refer into the parsed tree and own nothing, so that tree must outlive them. They
// are set together, and a null `instance` means that nothing has been chosen yet.
struct Chosen {
  const ast::Instantiation* statement = nullptr;
  const ast::Instance* instance = nullptr;
};

// The instance under the cursor; a refusal when the cursor is on a statement
// of several instances but on none of them.
Refusable<Chosen> choose(std::string_view text, std::span<const ast::Instantiation* const> all,
                         std::uint32_t offset) {
  Chosen chosen;
  for (const ast::Instantiation* inst : all) {
    for (const ast::Instance& i : inst->instances) {
      // The scan goes on after a hit, so if the ranges of two instances both hold the offset, the
      // later one wins.
      if (holds(i.range, offset)) chosen = {inst, &i};
    }
    // With an instance already chosen, the rest of the statement does not matter, so the refusal
    // below is reached only when the cursor is on no instance seen so far.
    if (chosen.instance != nullptr || !holds(statement_range(text, *inst), offset)) continue;
    // A cursor on the module name or the parameters is clear enough when the statement has one
    // instance: on `foo` in `foo u1(...);` it means `u1`. In `foo u1(...), u2(...);` it could mean
    // either, so the user has to choose.
    if (inst->instances.size() != 1) {
      return support::fail(
          fmt::format("this statement declares {} instances of `{}`; put the cursor on the one to connect.",
                      inst->instances.size(), inst->module));
    }
    chosen = {inst, inst->instances.begin()};
  }
  if (chosen.instance == nullptr)
    return support::fail(std::string("there is no module instantiation at this position."));
  return chosen;
}

// The declaration that encloses `statement` in `file`, if any.
std::optional<ast::ModuleDecl> enclosing(const ast::SourceFile& file, const ast::Instantiation* statement) {
  std::vector<ast::EnclosedInstantiation> all;
  collect_instantiations(file.items, std::nullopt, all);
  for (const ast::EnclosedInstantiation& e : all) {
    // The match is by address, so `file` must be the very parse that `statement` was taken from;
    // another parse of the same text would match nothing.
    if (e.instantiation == statement) return e.decl;
  }
  return std::nullopt;
}

// Where the connection of a port that may drive what it names is made.
struct Site {
  // Mostly references to locals of propagate_ports, bundled for driven_note; a Site must not
  // outlive that call.
  scope::Scope& scope;
  Trees& trees;
  std::uint32_t source = 0;
  std::string_view path;
  const vlog_parser::line_index::LineIndex& lines;
  const std::optional<ast::ModuleDecl>& parent;
  const ast::Instance& instance;
};

// Why the connection of port `name` at the site must not name the signal
// `name`: the note saying what already drives that signal in the parent, or
// that the instance stands for several copies; none when nothing does.
std::optional<std::string> driven_note(const Site& at, std::string_view name) {
  // Without an enclosing declaration there is nothing to search, so no conflict is reported.
  if (!at.parent) return std::nullopt;
  const std::string site = at_site(at.instance.name, at.path, at.lines, at.instance.name_range.start);
  // Tested before the search for a driver, because copies conflict with each other even when
  // nothing else drives the signal: with `foo u[3:0]`, four copies would drive the one `q`.
  if (replicated(*at.parent->module, at.instance)) {
    return fmt::format(
        "{} is an instance array or stands in a generate loop, so each copy would drive `{}`; its connection "
        "there was left as `{}`.",
        site, name, kPlaceholder);
  }
  const std::optional<Driver> driver = driver_in(at.scope, at.trees, at.source, *at.parent, name);
  if (!driver) return std::nullopt;
  return fmt::format(
      "`{}` is already driven in `{}` by {} at {}:{}, so its connection at {} was left as `{}`.", name,
      at.parent->module->name, driver->what, scope::display(at.path), line_of(at.lines, driver->offset), site,
      kPlaceholder);
}

// The ports of `module`, declared in source `source`, that the design
// compiles, in header order: those in an arm of an `ifdef that the
// project's defines leave out are not there to connect. A refusal when the
// port list holds an arm they cannot decide.
Refusable<std::vector<std::string>> compiled_ports(scope::Scope& scope, std::uint32_t source,
                                                   const ast::item::Module& module,
                                                   std::string_view instance) {
  // A local copy, since the names that are kept are moved out of it below.
  std::vector<DeclaredPort> declared = declared_ports(module);
  std::vector<std::string> out;
  const vlog_parser::lexer::TokenList* tokens = scope.tokens(source);
  std::optional<scope::Arms> arms;
  // Arms are worked out only when the port list itself holds directives; a plain list skips that
  // work.
  if (tokens != nullptr && !module.port_directives.empty())
    arms.emplace(scope.arms(source, tokens->tokens()));
  for (DeclaredPort& p : declared) {
    const scope::Arms::At at = arms ? arms->at(p.range.start) : scope::Arms::At{};
    // For a header with `a`, then `b` under a condition the defines leave out, then `c`, the
    // result is `a`, `c`.
    if (at.arm == scope::Arm::Inactive) continue;
    if (at.arm == scope::Arm::Undecided) {
      // The message should point at the directive that opens the arm; the port's own start stands
      // in when none is recorded.
      const std::uint32_t opened = at.directive.value_or(p.range.start);
      const std::optional<UndecidedArm> u = undecided_arm(scope, source, opened);
      // `rewrites` asks for a different sentence: there the whole port list stands below the
      // directive, whereas the refusal further down speaks of a condition inside the list.
      if (u && u->rewrites) {
        return support::fail(
            fmt::format("`{}`'s port list stands below `{}` at {}, {}, so tarvek cannot tell which ports "
                        "`{}` leaves out; tarvek made no edits.",
                        module.name, u->directive, u->place, *u->rewrites, instance));
      }
      const std::string place = u ? u->place
                                  : fmt::format("{}:{}", scope::display(scope.sources()[source].path),
                                                tokens->line_index().line_col(opened).first);
      return support::fail(
          fmt::format("`{}`'s port list holds `{}` at {}, whose arm the project's defines do not decide, so "
                      "tarvek cannot tell which ports `{}` leaves out; tarvek made no edits.",
                      module.name, u ? u->directive : p.name, place, instance));
    }
    out.push_back(std::move(p.name));
  }
  return out;
}

}  // namespace

// Nothing when no text tarvek cannot read stands before the conditions of
// `module`'s port list (declared in source `source`): such a text may define
// or undefine any macro they test, wherever the rules of what it may spell
// let it stand. A refusal naming the first condition and the first text.
Refusable<support::Unit> check_port_arms(scope::Scope& scope, std::uint32_t source,
                                         const ast::item::Module& module, std::string_view instance) {
  // The two prefixes take in `ifdef, `ifndef, `elsif and `else. An `endif matches neither, so it
  // does not count as a condition.
  const auto condition = std::find_if(
      module.port_directives.begin(), module.port_directives.end(),
      [](const ast::ListDirective& d) { return d.text.starts_with("`if") || d.text.starts_with("`els"); });
  // Leaves before the search for unread text, which matters only to a port list that has
  // conditions.
  if (condition == module.port_directives.end()) return support::Unit{};
  check::Unread unread(scope);
  const std::vector<check::Missing> missing = check::compiled_unread(scope, unread);
  if (missing.empty()) return support::Unit{};
  const vlog_parser::line_index::LineIndex lines(scope.sources()[source].text);
  return support::fail(fmt::format(
      "`{}`'s port list holds the condition {} at {}:{}, so tarvek cannot tell which ports `{}` leaves out: "
      "what it tests may be defined or undefined by {}; tarvek made no edits.",
      module.name, first_line(condition->text), scope::display(scope.sources()[source].path),
      lines.line_col(condition->range.start).first, instance, check::describe_missing(scope, missing)));
}

Refusable<Finished> propagate_ports(std::span<const scope::Source> sources, std::string_view path,
                                    std::uint32_t offset, scope::Cache* cache, const ast::SourceFile* asked) {
  // Only converts the sources and forwards, so both entry points go through the same steps and
  // refusals.
  const std::vector<scope::FileText> files = scope::file_texts(sources);
  return propagate_ports(scope::Project{files, nullptr, cache}, path, offset, asked);
}

Refusable<Finished> propagate_ports(const scope::Project& project, std::string_view path,
                                    std::uint32_t offset, const ast::SourceFile* asked) {
  scope::Scope scope = scope::Scope::build(project);
  const std::optional<std::uint32_t> source = scope.index_of(path);
  if (!source) return support::fail(not_in_scope(path));
  const scope::FileText file = scope.sources()[*source];
  const std::string_view text = file.text;
  Trees trees;
  // Lent before the first call of `of`, so that the lookup just below can already use the caller's
  // parse.
  if (asked != nullptr) trees.lend(*asked);
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(trees.of(text).items, all);
  auto chosen = choose(text, all, offset);
  if (!chosen) return support::fail(std::move(chosen).error());
  const ast::Instance& instance = *chosen->instance;
  const std::string_view written = chosen->statement->module;
  // Has to come before locate_module, which would otherwise be asked for a module literally named
  // with the backtick.
  if (written.starts_with('`')) {
    const vlog_parser::line_index::LineIndex lines(text);
    return support::fail(fmt::format(
        "`{}` at {}:{} takes its module's name from the macro `{}`, which tarvek does not expand to find the "
        "module's ports; write the module's name there first.",
        instance.name, scope::display(path), line_of(lines, chosen->statement->module_range.start),
        vlog_parser::defines::directive_word(written)));
  }
  auto located = locate_module(scope, module_target::Named{std::string(written)});
  if (!located) return support::fail(std::move(located).error());
  if (auto listed = check_listed_files(project, located->name); !listed)
    return support::fail(std::move(listed).error());
  const auto* named = std::get_if<ast::connections::Named>(&instance.connections);
  if (named == nullptr) {
    return support::fail(
        fmt::format("`{}` connects `{}`'s ports by position; tarvek propagates named connections only.",
                    instance.name, written));
  }
  // These two lists grow in step, one entry per connection: `spans` tells append_to_list where the
  // entries stand, and `connected` holds the port names, which later become the expected list.
  // Both start with what is written and gain each added port in the loop below.
  std::vector<TextRange> spans;
  std::vector<std::string> connected;
  for (const ast::Connection& c : named->entries) {
    // `.*` is an ordinary entry whose name is "*". It has to be caught here, since comparing names
    // would report each port it binds as missing.
    if (c.name == "*") {
      return support::fail(
          fmt::format("`{}` connects with `.*`, which already binds every same-named port.", instance.name));
    }
    spans.push_back(c.range);
    connected.emplace_back(c.name);
  }
  if (const std::optional<Directive> unread = unread_connection(instance)) {
    return support::fail(fmt::format(
        "`{}`'s connection list holds {}, which may connect any of `{}`'s ports, so tarvek cannot tell which "
        "ones are missing; tarvek made no edits.",
        instance.name, describe_unread(*unread, path, text), written));
  }
  const std::string& module = located->name;
  const std::string gone = fmt::format("tarvek can no longer find the declaration of `{}`.", module);
  // The index is checked before it is used on `sources()`. A module that the parse no longer holds
  // ends in the same sentence.
  if (located->source >= scope.sources().size()) return support::fail(gone);
  const auto found = ast::find_module(trees.of(scope.sources()[located->source].text).items, module);
  if (!found) return support::fail(gone);
  if (const std::optional<Directive> unread = unread_port_entry(*found->first)) {
    const scope::FileText declaring = scope.sources()[located->source];
    return support::fail(fmt::format(
        "`{}`'s port list holds {}, which may declare any ports, so tarvek cannot tell which ones `{}` "
        "leaves out; tarvek made no edits.",
        module, describe_unread(*unread, declaring.path, declaring.text), instance.name));
  }
  auto compiled = compiled_ports(scope, located->source, *found->first, instance.name);
  if (!compiled) return support::fail(std::move(compiled).error());
  // Keeps header order and drops repeats, as a port name that the header yields twice must not be
  // connected twice. With `a`, `b`, `c`, `b` declared and `a` connected, `missing` becomes `b`,
  // `c`.
  std::vector<std::string> missing;
  for (std::string& p : *compiled) {
    if (std::find(connected.begin(), connected.end(), p) == connected.end() &&
        std::find(missing.begin(), missing.end(), p) == missing.end())
      missing.push_back(std::move(p));
  }
  // Having nothing to add is answered with a refusal, not with an empty edit. It also guarantees
  // that `missing.front()` below exists.
  if (missing.empty()) {
    return support::fail(
        fmt::format("`{}` already connects every port `{}` declares.", instance.name, module));
  }
  // A signal of a port's name that the parent declares or drives there, or
  // that a header it pastes, a package it imports or the compilation unit
  // declares, is one its reading misses: the connection would bind or drive
  // it unseen.
  const std::vector<std::string_view> concerned(missing.begin(), missing.end());
  if (auto directive = check_directive_code(
          scope, concerned, fmt::format("connecting the missing ports of `{}`", instance.name), *source);
      !directive)
    return support::fail(std::move(directive).error());
  if (auto unread = check_unread_body(scope, *located, missing.front()); !unread)
    return support::fail(std::move(unread).error());
  // Asked only once a port is known to be missing, so a fully connected instance gets the plainer
  // answer above instead of this refusal.
  if (auto arms = check_port_arms(scope, located->source, *found->first, instance.name); !arms)
    return support::fail(std::move(arms).error());
  // Worked out once, before the loop adds entries to `spans`. This offset and those of the edits
  // all refer to the text as it stands before any edit.
  const std::optional<std::uint32_t> open =
      conn_list_open(text, instance.range.end, true, spans.empty() ? 0 : spans.front().start);
  if (!open) return support::fail(missing_parens(instance.name, path));

  Plan plan;
  std::vector<TextEdit> edits;
  std::vector<std::string> placeholders;
  std::vector<std::string> driven;
  const vlog_parser::line_index::LineIndex lines(text);
  const std::optional<ast::ModuleDecl> parent = enclosing(trees.of(text), chosen->statement);
  const Site site{scope, trees, *source, path, lines, parent, instance};
  Signals signals(scope, *source);
  for (std::size_t k = 0; k < missing.size(); ++k) {
    const std::string& name = missing[k];
    std::string value = name;
    // Two outcomes are kept apart: an error ends the whole operation, while a plain false only
    // turns this one connection into a placeholder.
    auto visible = signals.connectable(instance.name_range.start, name);
    if (!visible) return support::fail(std::move(visible).error());
    if (!*visible) {
      value = kPlaceholder;
      placeholders.push_back(fmt::format("`{}`", name));
    } else if (may_drive(direction_in(*found->first, name))) {
      if (std::optional<std::string> note = driven_note(site, name)) {
        value = kPlaceholder;
        driven.push_back(std::move(*note));
      }
    }
    std::vector<TextEdit> added = append_to_list(text, open, spans, fmt::format(".{}({})", name, value));
    // The place of this connection, taken from the last edit that append_to_list returned, or the
    // opening of the list if it returned none.
    const std::uint32_t at = added.empty() ? *open : added.back().range.start;
    if (k == 0) {
      // Every later connection lands at or after this one, so one look at the
      // list's directives covers them all.
      const std::string what =
          fmt::format("the connection list of `{}` in {}", instance.name, scope::display(path));
      auto ok = guard_conditionals(list_directives(instance.connection_directives), at, what, text, path,
                                   plan.notes);
      if (!ok) return support::fail(std::move(ok).error());
    }
    edits.insert(edits.end(), added.begin(), added.end());
    // The new connection is not in `text`, so an empty span at its place stands for it. Without
    // that entry, the next round would see the same list again, and one that began as `()` would
    // still look empty to it.
    spans.push_back({at, at});
    // The port counts as connected even when its value is the placeholder, because the expected
    // list below names ports, not values.
    connected.push_back(name);
  }
  // Added after the loop, so these notes follow those from guard_conditionals. Each driven port
  // has its own note, while all ports without a signal share one.
  plan.notes.insert(plan.notes.end(), driven.begin(), driven.end());
  if (!placeholders.empty()) {
    plan.notes.push_back(fmt::format(
        "no signal named {} is in scope at {}:{}, so those connections were left as `/* TODO: connect */`.",
        fmt::join(placeholders, ", "), scope::display(path),
        lines.line_col(std::min(instance.name_range.start, lines.len())).first));
  }
  plan.add(*source, std::move(edits));
  plan.instantiations = 1;
  // Taken from the tree before the edit, then only the entry under this instance's name is
  // replaced. If the instance had `.a(a)` and lacked `b` and `c`, the list becomes `a`, `b`, `c`,
  // while the entries under other names must stay as they were.
  Shape expected = shape(trees.of(text), module);
  for (auto& [name, names] : expected.instances) {
    if (name == instance.name) names = connected;
  }
  plan.shapes.emplace_back(*source, std::move(expected));
  return finish(scope, std::move(plan), module, fmt::format("connecting the missing ports of `{}`", module),
                &trees);
}

bool on_instantiation(const ast::SourceFile& file, std::uint32_t offset) {
  // A parse without its text gives an empty view; statement_range then finds no ";" and ends the
  // range at the last instance.
  const std::string_view text = file.text ? std::string_view(*file.text) : std::string_view();
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(file.items, all);
  for (const ast::Instantiation* inst : all) {
    if (holds(statement_range(text, *inst), offset)) return true;
    for (const ast::Instance& i : inst->instances) {
      if (holds(i.range, offset)) return true;
    }
  }
  return false;
}

bool may_have_port_action(std::string_view text, std::uint32_t offset) {
  // Parses this one text and builds no scope, so the answer cannot depend on other files. The
  // tests run from instantiations to header ports to body declarations, and the first hit decides.
  const auto parsed = tolerant_tree(text);
  if (on_instantiation(parsed.file, offset)) return true;
  const std::optional<std::string> name = module_at(parsed.file.items, offset);
  if (!name) return false;
  const auto found = ast::find_module(parsed.file.items, *name);
  if (!found) return false;
  for (const DeclaredPort& p : declared_ports(*found->first)) {
    if (holds(p.range, offset)) return true;
  }
  // In `module m(q); output q;` the second `q` is no header entry, so a cursor there is found only
  // by this loop. It looks at the module's direct items alone.
  for (const ast::Item& item : found->first->items) {
    const auto* p = ast::get_if<ast::item::PortDecl>(item.kind);
    if (p == nullptr) continue;
    for (const ast::Declarator& d : p->decl.declarators) {
      if (holds(d.range, offset)) return true;
    }
  }
  return false;
}

}  // namespace vlog_refactor::ports
