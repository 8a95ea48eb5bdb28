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
