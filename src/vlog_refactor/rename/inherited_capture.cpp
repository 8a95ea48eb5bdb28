#include "vlog_refactor/rename/inherited_capture.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "vlog_parser/lexer/line_index.h"

namespace vlog_refactor::rename {

namespace model = vlog_semantic::model;
using scope::Scope;

namespace {

std::string class_name(Scope& scope, Scope::ClassBody cls) {
  const auto& sem = *scope.analysis(cls.first)->semantics;
  const auto& owner = sem.scope(cls.second).owner;
  return owner ? sem.symbol(*owner).name : std::string("?");
}

std::string line_of(Scope& scope, std::uint32_t source, std::uint32_t offset) {
  const std::string_view text = scope.sources()[source].text;
  const vlog_parser::line_index::LineIndex lines(text);
  return fmt::format(
      "{}:{}", scope::display(scope.sources()[source].path),
      lines.line_col(std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()))).first);
}

// The classes whose chains a use's name is looked up through: its own
// (Scope::chain_class), or, for a name the top of a header leaves open,
// each class that pastes the header.
std::vector<Scope::ClassBody> looked_up_in(Scope& scope, std::uint32_t source, std::uint32_t ref) {
  if (const auto cls = scope.chain_class(source, ref)) return {*cls};
  const auto& sem = *scope.analysis(source)->semantics;
  const model::Reference& r = sem.references[ref];
  if (!std::holds_alternative<model::resolution::Unresolved>(r.resolution)) return {};
  for (std::optional<model::ScopeId> s = r.scope; s && model::index(*s) < sem.scopes.size();
       s = sem.scope(*s).parent) {
    if (sem.scope(*s).kind == model::ScopeKind::Class || sem.scope(*s).kind == model::ScopeKind::Package)
      return {};
  }
  std::vector<Scope::ClassBody> out;
  for (const Scope::Body& body : scope.pasting_bodies(source)) {
    if (scope.analysis(body.first)->semantics->scope(body.second).kind == model::ScopeKind::Class)
      out.push_back(body);
  }
  return out;
}

}  // namespace

scope::Refusable<support::Unit> refuse_inherited_capture(Scope& scope,
                                                         std::span<const scope::Located> renamed,
                                                         std::string_view new_name) {
  std::vector<Scope::ClassBody> homes;
  for (const scope::Located& l : renamed) {
    const scope::Analysis* a = scope.analysis(l.file);
    if (!a || model::index(l.symbol) >= a->semantics->symbols.size()) continue;
    const model::ScopeId home = a->semantics->symbol(l.symbol).scope;
    if (a->semantics->scope(home).kind == model::ScopeKind::Class) homes.emplace_back(l.file, home);
    // A header's top declaration is a member of each class that pastes it.
    if (home != model::kRootScope) continue;
    for (const Scope::Body& body : scope.pasting_bodies(l.file)) {
      if (scope.analysis(body.first)->semantics->scope(body.second).kind == model::ScopeKind::Class)
        homes.push_back(body);
    }
  }
  if (homes.empty()) return support::Unit{};
  const auto is_home = [&](Scope::ClassBody c) {
    return std::find(homes.begin(), homes.end(), c) != homes.end();
  };
  for (const std::uint32_t source : scope.holding(new_name)) {
    const scope::Analysis* a = scope.analysis(source);
    if (!a) continue;
    const auto& refs = a->semantics->references;
    for (std::uint32_t k = 0; k < refs.size(); ++k) {
      if (model::plain_spelling(refs[k].name) != new_name) continue;
      for (const Scope::ClassBody& cls : looked_up_in(scope, source, k)) {
        auto read = scope.bases_read(cls, refs[k].name);
        if (!read) return support::fail(std::move(read).error());
        std::optional<Scope::ClassBody> home;
        if (is_home(cls)) home = cls;
        for (std::size_t c = 0; !home && c < read->size(); ++c) {
          if (is_home((*read)[c])) home = (*read)[c];
        }
        if (!home) continue;
        return support::fail(fmt::format(
            "`{}` at {} would then name the renamed member of the class `{}`, which its class inherits; the "
            "rename was abandoned.",
            new_name, line_of(scope, source, refs[k].range.start), class_name(scope, *home)));
      }
    }
  }
  return support::Unit{};
}

scope::Refusable<support::Unit> refuse_inherited_rebinding(Scope& scope,
                                                           const scope::Occurrences& occurrences,
                                                           std::string_view new_name) {
  for (const auto& [source, ranges] : occurrences) {
    const scope::Analysis* a = scope.analysis(source);
    if (!a) continue;
    const auto& refs = a->semantics->references;
    for (std::uint32_t k = 0; k < refs.size(); ++k) {
      if (std::find(ranges.begin(), ranges.end(), refs[k].range) == ranges.end()) continue;
      const std::optional<Scope::ClassBody> cls = scope.chain_class(source, k);
      if (!cls) continue;
      auto member = scope.member_in(*cls, new_name);
      if (!member) return support::fail(std::move(member).error());
      if (!*member) continue;
      const auto& sem = *scope.analysis((*member)->first)->semantics;
      const model::ScopeId home = sem.symbol((*member)->second).scope;
      return support::fail(
          fmt::format("`{}` at {} would then name the member `{}` of the class `{}`, which its class "
                      "inherits; the rename "
                      "was abandoned.",
                      refs[k].name, line_of(scope, source, refs[k].range.start), new_name,
                      class_name(scope, {(*member)->first, home})));
    }
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename
