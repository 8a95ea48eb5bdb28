/*
 * Turns what the check helpers find into refusals for port operations: uses of a name that would
 * be left behind, and texts where a use could stand unseen. Each check is independent, keeps
 * nothing between calls and edits nothing; it returns a Unit when its helper finds nothing, else a
 * failure with the message for the user. Some search from a declaration, which must first be found
 * in the module's symbol table, while others go by the spelled name alone.
 */
#include "vlog_refactor/ports/spellings.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/check/listed_missing.h"
#include "vlog_refactor/check/unread_code.h"

namespace vlog_refactor::ports {

namespace {

namespace model = vlog_semantic::model;

// The port's symbol in its module: the declaration a spelling would name.
std::optional<scope::Located> port_symbol(scope::Scope& scope, const LocatedModule& module,
                                          std::string_view port) {
  const scope::Analysis* analysis = scope.analysis(module.source);
  if (analysis == nullptr) return std::nullopt;
  const vlog_semantic::Semantics& sem = *analysis->semantics;
  // The whole table is scanned because another module of the same source may have a port of the
  // same name; the symbol that owns the port's scope tells them apart.
  for (std::uint32_t i = 0; i < sem.symbols.size(); ++i) {
    const model::Symbol& s = sem.symbols[i];
    if (s.kind != model::SymbolKind::Port || s.name != port) continue;
    const model::Scope& owner = sem.scope(s.scope);
    if (!owner.owner || sem.symbol(*owner.owner).name != module.name) continue;
    // The symbol's id is its index in the table, so `i` must count from the start without gaps.
    return scope::Located{std::string(port), module.source, s.name_range, model::SymbolId{i}};
  }
  return std::nullopt;
}

}  // namespace

Refusable<support::Unit> check_port_spellings(scope::Scope& scope, const LocatedModule& module,
                                              std::string_view port, const Plan& plan) {
  const std::optional<scope::Located> target = port_symbol(scope, module, port);
  // Not finding the port is a refusal, not a pass, as the searches below start from its
  // declaration.
  if (!target) {
    return support::fail(fmt::format(
        "tarvek cannot tell which declaration `{}` of `{}` is, so it cannot prove that no use is left; "
        "tarvek made no edits.",
        port, module.name));
  }
  // The plan reduced to the ranges it rewrites in each source, so that a spelling about to change
  // is not reported as one left behind.
  check::Changed changed;
  for (const auto& [source, edits] : plan.edits) {
    std::vector<TextRange>& ranges = changed[source];
    for (const TextEdit& e : edits) ranges.push_back(e.range);
  }
  const std::uint32_t first[] = {module.source};
  std::vector<check::Place> places = check::unsafe_places(scope, *target, changed, first);
  // These headers are searched by name alone and without the changed ranges, since no edit reaches
  // them: a spelling found there is added to the places as it is.
  const std::vector<check::Place> outside = check::outside_places(scope, port);
  places.insert(places.end(), outside.begin(), outside.end());
  if (!places.empty()) {
    return support::fail(fmt::format(
        "`{}` is still written at {}, where tarvek cannot tell that it names something else; tarvek made no "
        "edits.",
        port, check::list_places(places, scope.sources(), scope.outside())));
  }
  // Asked only when no written place is left, so a refusal names a use that can be looked up
  // before a text that merely might hold one.
  const std::vector<check::Missing> missing = check::missing_texts(scope, *target);
  if (missing.empty()) return support::Unit{};
  return support::fail(fmt::format("`{}` may be read by {}; tarvek made no edits.", port,
                                   check::describe_missing(scope, missing)));
}

Refusable<support::Unit> check_unread_body(scope::Scope& scope, const LocatedModule& module,
                                           std::string_view name) {
  const scope::Analysis* analysis = scope.analysis(module.source);
  if (analysis == nullptr) return support::Unit{};
  const vlog_semantic::Semantics& sem = *analysis->semantics;
  for (std::uint32_t i = 0; i < sem.symbols.size(); ++i) {
    const model::Symbol& s = sem.symbols[i];
    // A module symbol without a body is passed over, as there is nothing to search in it; the
    // first one of that name with a body decides.
    if (s.kind != model::SymbolKind::Module || s.name != module.name || !s.body) continue;
    const scope::Located located{module.name, module.source, s.name_range, model::SymbolId{i}};
    const std::vector<check::Missing> missing = check::missing_in_body(scope, located);
    if (missing.empty()) return support::Unit{};
    return support::fail(fmt::format("`{}` may already be spelled by {}; tarvek made no edits.", name,
                                     check::describe_missing(scope, missing)));
  }
  return support::Unit{};
}

Refusable<support::Unit> check_outside(const scope::Scope& scope, std::string_view name,
                                       std::string_view action) {
  // `action` is the subject of the message's last clause, so it must read as a noun phrase:
  // "removing port `en` from `leaf`" gives "removing port `en` from `leaf` was abandoned".
  const std::vector<check::Place> places = check::outside_places(scope, name);
  if (places.empty()) return support::Unit{};
  return support::fail(fmt::format(
      "`{}` is written at {}, a header outside the files tarvek indexes, which tarvek never edits; {} was "
      "abandoned.",
      name, check::list_places(places, scope.sources(), scope.outside()), action));
}

Refusable<support::Unit> check_directive_code(scope::Scope& scope, std::span<const std::string_view> names,
                                              std::string_view action, std::optional<std::uint32_t> reader) {
  for (const std::string_view name : names) {
    // The test is whether a reader was given, not its value, so source 0 is a valid reader. Names
    // are tried in the caller's order, so the refusal is about the first name that has a use, even
    // if a later name is used earlier in the text.
    const std::optional<check::UnreadUse> use =
        reader ? check::directive_code_read_by(scope, *reader, name) : check::directive_code_use(scope, name);
    if (use) return support::fail(check::directive_code_refusal(scope, *use, name, action));
  }
  return support::Unit{};
}

Refusable<support::Unit> check_listed_files(const scope::Project& project, std::string_view name) {
  // `name` plays no part in the search and only fills the message: one missing file refuses the
  // operation whatever name it changes.
  const std::optional<std::string> missing =
      check::listed_missing(project.missing_files, project.working_folders);
  if (!missing) return support::Unit{};
  return support::fail(fmt::format("`{}` may be read by {}; tarvek made no edits.", name, *missing));
}

}  // namespace vlog_refactor::ports
