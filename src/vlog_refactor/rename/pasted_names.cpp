#include "vlog_refactor/rename/pasted_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "vlog_parser/lexer/line_index.h"

namespace vlog_refactor::rename {

namespace model = vlog_semantic::model;
using scope::Scope;

namespace {

std::string place(Scope& scope, std::uint32_t source, model::SymbolId symbol) {
  const std::string_view text = scope.sources()[source].text;
  const vlog_parser::line_index::LineIndex lines(text);
  const std::uint32_t at = scope.analysis(source)->semantics->symbol(symbol).name_range.start;
  return fmt::format(
      "{}:{}", scope::display(scope.sources()[source].path),
      lines.line_col(std::min<std::uint32_t>(at, static_cast<std::uint32_t>(text.size()))).first);
}

}  // namespace

scope::Refusable<support::Unit> refuse_taken_beside_pasted(Scope& scope, const scope::Located& located,
                                                           std::string_view new_name) {
  if (!scope.pasted_member(located)) return support::Unit{};
  const auto& sem = *scope.analysis(located.file)->semantics;
  const model::ScopeId home = sem.symbol(located.symbol).scope;
  const std::vector<Scope::Body> bodies = home == model::kRootScope
                                              ? scope.pasting_bodies(located.file)
                                              : std::vector<Scope::Body>{{located.file, home}};
  for (const Scope::Body& body : bodies) {
    const auto& declaring = *scope.analysis(body.first)->semantics;
    std::optional<std::pair<std::uint32_t, model::SymbolId>> taken;
    if (const auto own = declaring.scope(body.second).find(new_name)) taken.emplace(body.first, *own);
    for (const Scope::Paste& p : scope.pasted_at_top(body)) {
      if (!taken) taken = scope.declared_in_paste(p, new_name);
    }
    if (!taken) continue;
    const std::optional<model::SymbolId> owner = declaring.scope(body.second).owner;
    const model::Symbol* holder = owner ? &declaring.symbol(*owner) : nullptr;
    const bool is_class = declaring.scope(body.second).kind == model::ScopeKind::Class;
    return support::fail(
        fmt::format("the {} `{}` already declares `{}` at {}, and `{}` belongs to it too: the rename would "
                    "declare that name "
                    "twice there; the rename was abandoned.",
                    is_class ? "class" : "package", holder ? holder->name : std::string("?"), new_name,
                    place(scope, taken->first, taken->second), located.name));
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename
