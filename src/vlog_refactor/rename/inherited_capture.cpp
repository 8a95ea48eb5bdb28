#include "vlog_refactor/rename/inherited_capture.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "vlog_parser/lexer/line_index.h"

namespace vlog_refactor::rename {

namespace model = vlog_semantic::model;
using scope::Scope;

scope::Refusable<support::Unit> refuse_inherited_capture(Scope& scope,
                                                         std::span<const scope::Located> renamed,
                                                         std::string_view new_name) {
  std::vector<Scope::ClassBody> homes;
  for (const scope::Located& l : renamed) {
    const scope::Analysis* a = scope.analysis(l.file);
    if (!a || model::index(l.symbol) >= a->semantics->symbols.size()) continue;
    const model::ScopeId home = a->semantics->symbol(l.symbol).scope;
    if (a->semantics->scope(home).kind == model::ScopeKind::Class) homes.emplace_back(l.file, home);
  }
  if (homes.empty()) return support::Unit{};
  for (const std::uint32_t source : scope.holding(new_name)) {
    const scope::Analysis* a = scope.analysis(source);
    if (!a) continue;
    const auto& refs = a->semantics->references;
    for (std::uint32_t k = 0; k < refs.size(); ++k) {
      if (model::plain_spelling(refs[k].name) != new_name ||
          !std::holds_alternative<model::resolution::Inherited>(refs[k].resolution))
        continue;
      std::vector<Scope::ClassBody> visited;
      (void)scope.inherited_declaration(source, k, &visited);
      const auto home = std::find_first_of(visited.begin(), visited.end(), homes.begin(), homes.end());
      if (home == visited.end()) continue;
      const std::string_view text = scope.sources()[source].text;
      const vlog_parser::line_index::LineIndex lines(text);
      const model::Symbol* owner = nullptr;
      if (const auto& cls = scope.analysis(home->first)->semantics->scope(home->second); cls.owner)
        owner = &scope.analysis(home->first)->semantics->symbol(*cls.owner);
      return support::fail(fmt::format(
          "`{}` at {}:{} would then name the renamed member of the class `{}`, which its class inherits; the "
          "rename was abandoned.",
          new_name, scope::display(scope.sources()[source].path),
          lines
              .line_col(std::min<std::uint32_t>(refs[k].range.start, static_cast<std::uint32_t>(text.size())))
              .first,
          owner ? owner->name : std::string("?")));
    }
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename
