#include "vlog_refactor/rename/local_capture.h"

#include <fmt/format.h>

#include <algorithm>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/scope/macro_args.h"

namespace vlog_refactor::rename {

namespace model = vlog_semantic::model;
using scope::Scope;

namespace {

// Whether the name at `start` of `text` is written after a `.` or a `::`,
// which no local can take.
bool selected(std::string_view text, std::uint32_t start) {
  std::size_t at = std::min<std::size_t>(start, text.size());
  while (at > 0 &&
         (text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\n' || text[at - 1] == '\r'))
    --at;
  return at > 0 && (text[at - 1] == '.' || (at > 1 && text[at - 1] == ':' && text[at - 2] == ':'));
}

std::string where(Scope& scope, std::uint32_t source, std::uint32_t offset) {
  const std::string_view text = scope.text_of(source);
  const vlog_parser::line_index::LineIndex lines(text);
  return fmt::format(
      "{}:{}", scope::display(scope.path_of(source)),
      lines.line_col(std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()))).first);
}

// The first use of `plain` inside the body that declares `located` which,
// as the rename leaves it, a header pasted further out than that body
// declares: the renamed local is nearer and would take it. Its offset and
// that declaration.
std::optional<std::pair<std::uint32_t, Scope::Declared>> taken_from_paste(Scope& scope,
                                                                          const scope::Located& located,
                                                                          std::string_view plain) {
  const scope::Analysis* a = scope.analysis(located.file);
  if (!a || model::index(located.symbol) >= a->semantics->symbols.size()) return std::nullopt;
  const auto& sem = *a->semantics;
  const model::ScopeId home = sem.symbol(located.symbol).scope;
  const TextRange body = sem.scope(home).range;
  const std::string_view text = scope.text_of(located.file);
  for (const model::Reference& use : sem.references) {
    if (use.range.start < body.start || use.range.end > body.end) continue;
    if (model::plain_spelling(use.name) != plain || selected(text, use.range.start)) continue;
    const model::ScopeId from = scope::scope_at(sem, use.range.start);
    // Declared nearer than the renamed local's body, or there: not taken.
    if (scope.nearest_local(located.file, from, use.range.start, plain, home)) continue;
    if (const auto outer = scope.pasted_local(located.file, from, use.range.start, plain))
      return std::pair(use.range.start, *outer);
  }
  return std::nullopt;
}

}  // namespace

scope::Refusable<support::Unit> refuse_pasted_local_capture(Scope& scope, const scope::Located& located,
                                                            const scope::Occurrences& occurrences,
                                                            std::string_view new_name) {
  const std::string_view plain = model::plain_spelling(new_name);
  for (const auto& [source, ranges] : occurrences) {
    const scope::Analysis* a = source < scope.sources().size() ? scope.analysis(source) : nullptr;
    if (!a) continue;
    for (const TextRange r : ranges) {
      if (selected(scope.text_of(source), r.start)) continue;
      // The renamed declaration's body declares the new name too, nearer
      // than any paste further out.
      std::optional<model::ScopeId> renamed;
      if (source == located.file) renamed = a->semantics->symbol(located.symbol).scope;
      const auto local =
          scope.pasted_local(source, scope::scope_at(*a->semantics, r.start), r.start, plain, renamed);
      if (!local) continue;
      return support::fail(fmt::format(
          "`{}` is declared by {}, which the body around {} pastes before it, so the renamed use there would "
          "name that instead; the rename was abandoned.",
          new_name,
          where(scope, local->first,
                scope.analysis(local->first)->semantics->symbol(local->second).name_range.start),
          where(scope, source, r.start)));
    }
  }
  if (const auto taken = taken_from_paste(scope, located, plain)) {
    const auto& [at, declared] = *taken;
    return support::fail(fmt::format(
        "`{}` used at {} names the declaration at {}, which a header pasted further out declares; the "
        "renamed "
        "local would take that use; the rename was abandoned.",
        new_name, where(scope, located.file, at),
        where(scope, declared.first,
              scope.analysis(declared.first)->semantics->symbol(declared.second).name_range.start)));
  }
  for (const auto& [body, at] : scope.pasted_into_bodies(located.file)) {
    const TextRange range = scope.analysis(body.first)->semantics->scope(body.second).range;
    const std::string_view text = scope.text_of(body.first).substr(range.start, range.end - range.start);
    if (scope::find_word(text, plain) == std::string_view::npos) continue;
    return support::fail(fmt::format(
        "`{}` is already written in the body that pastes {} at {}, where the renamed local would take or "
        "repeat it; the rename was abandoned.",
        new_name, scope::display(scope.path_of(located.file)), where(scope, body.first, at)));
  }
  return support::Unit{};
}

scope::Refusable<support::Unit> refuse_pasted_member_path(Scope& scope, const scope::Located& located) {
  const scope::Analysis* a = scope.analysis(located.file);
  if (!a || model::index(located.symbol) >= a->semantics->symbols.size()) return support::Unit{};
  if (a->semantics->symbol(located.symbol).scope != model::kRootScope) return support::Unit{};
  const auto bodies = scope.pasted_into_bodies(located.file);
  const bool in_module = std::any_of(bodies.begin(), bodies.end(), [&](const auto& pasted) {
    return scope.analysis(pasted.first.first)->semantics->scope(pasted.first.second).kind ==
           model::ScopeKind::Module;
  });
  if (!in_module) return support::Unit{};
  const std::string_view plain = model::plain_spelling(located.name);
  for (const std::uint32_t source : scope.holding_word(plain)) {
    const vlog_parser::lexer::TokenList* tokens = scope.tokens(source);
    if (tokens == nullptr) continue;
    const auto list = tokens->tokens();
    for (std::size_t k = 2; k < list.size(); ++k) {
      if (list[k].kind != vlog_parser::token::TokenKind::Ident ||
          model::plain_spelling(list[k].text) != plain || list[k - 1].text != ".")
        continue;
      // `.x(` after `(` or `,` connects a port by name; a path follows a
      // name, a select or a call.
      const vlog_parser::token::Token& head = list[k - 2];
      if (head.kind != vlog_parser::token::TokenKind::Ident && head.text != "]" && head.text != ")") continue;
      return support::fail(fmt::format(
          "`{}` is written after a `.` at {}, where a path through an instance of a body that pastes {} may "
          "name it, which tarvek does not follow; the rename was abandoned.",
          plain, where(scope, source, list[k].start), scope::display(scope.path_of(located.file))));
    }
  }
  return support::Unit{};
}

scope::Refusable<support::Unit> refuse_undecided_paste(Scope& scope,
                                                       std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    const std::span<const Scope::PasteSite> unnamed = scope.unnamed_pastes(model::plain_spelling(name));
    if (!unnamed.empty()) {
      return support::fail(fmt::format(
          "tarvek cannot tell which header the macro invoked at {} pastes, so what `{}` names after it is "
          "unknown; the rename was abandoned.",
          where(scope, unnamed.front().file, unnamed.front().offset), name));
    }
    const std::span<const Scope::UndecidedPaste> met = scope.undecided_pastes(model::plain_spelling(name));
    if (met.empty()) continue;
    const Scope::UndecidedPaste& first = met.front();
    return support::fail(fmt::format(
        "tarvek cannot tell whether {} pastes the declaration of `{}` at {}, so what `{}` names there is "
        "unknown; the rename was abandoned.",
        where(scope, first.site.file, first.site.offset), name, where(scope, first.header, first.offset),
        name));
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename
