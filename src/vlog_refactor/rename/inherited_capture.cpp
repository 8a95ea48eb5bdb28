#include "vlog_refactor/rename/inherited_capture.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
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

// The class whose member `name` a lookup in `cls` finds, which must find
// one: `cls` itself, or the base its chain reaches it in. A member a header
// declares stands at the header's top, outside any class of its file.
scope::Refusable<Scope::ClassBody> holding_class(Scope& scope, Scope::ClassBody cls, std::string_view name) {
  if (scope.class_member(cls, name)) return cls;
  auto read = scope.bases_read(cls, name);
  if (!read) return support::fail(std::move(read).error());
  return read->empty() ? cls : read->back();
}

// The first class from `cls` up to the one holding its member `old_name`
// whose body pastes a header outside the project that spells `new_name`,
// with that header: tarvek reads such a header as text only, so a member it
// declares, which a lookup from `cls` would meet before the renamed one, is
// not one the lookups know.
scope::Refusable<std::optional<std::pair<Scope::ClassBody, std::uint32_t>>> unread_member(
    Scope& scope, Scope::ClassBody cls, std::string_view old_name, std::string_view new_name) {
  using Found = std::optional<std::pair<Scope::ClassBody, std::uint32_t>>;
  if (scope.outside().empty()) return Found();
  auto read = scope.bases_read(cls, old_name);
  if (!read) return support::fail(std::move(read).error());
  read->insert(read->begin(), cls);
  const std::string_view plain = model::plain_spelling(new_name);
  for (const Scope::ClassBody& c : *read) {
    const TextRange body = scope.analysis(c.first)->semantics->scope(c.second).range;
    for (const std::uint32_t h : scope.pasted_into(c.first, body)) {
      if (h >= scope.sources().size() && scope::find_word(scope.text_of(h), plain) != std::string_view::npos)
        return Found(std::pair(c, h));
    }
  }
  return Found();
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

// The classes that hold one of `renamed` as a member: its own class, or
// each class pasting the header whose top declares it.
std::vector<Scope::ClassBody> homes_of(Scope& scope, std::span<const scope::Located> renamed) {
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
  return homes;
}

// The one of `homes` that a lookup of `name` in `cls` meets first: `cls`
// itself or a base on its chain; none when it meets none.
scope::Refusable<std::optional<Scope::ClassBody>> home_reached(Scope& scope,
                                                               std::span<const Scope::ClassBody> homes,
                                                               Scope::ClassBody cls, std::string_view name) {
  const auto is_home = [&](Scope::ClassBody c) {
    return std::find(homes.begin(), homes.end(), c) != homes.end();
  };
  auto read = scope.bases_read(cls, name);
  if (!read) return support::fail(std::move(read).error());
  if (is_home(cls)) return std::optional(cls);
  for (const Scope::ClassBody& c : *read) {
    if (is_home(c)) return std::optional(c);
  }
  return std::optional<Scope::ClassBody>();
}

}  // namespace

scope::Refusable<support::Unit> refuse_inherited_capture(Scope& scope,
                                                         std::span<const scope::Located> renamed,
                                                         std::string_view new_name) {
  const std::vector<Scope::ClassBody> homes = homes_of(scope, renamed);
  if (homes.empty()) return support::Unit{};
  for (const std::uint32_t source : scope.holding(new_name)) {
    const scope::Analysis* a = scope.analysis(source);
    if (!a) continue;
    const auto& refs = a->semantics->references;
    for (std::uint32_t k = 0; k < refs.size(); ++k) {
      if (model::plain_spelling(refs[k].name) != new_name) continue;
      for (const Scope::ClassBody& cls : looked_up_in(scope, source, k)) {
        auto home = home_reached(scope, homes, cls, refs[k].name);
        if (!home) return support::fail(std::move(home).error());
        if (!*home) continue;
        return support::fail(fmt::format(
            "`{}` at {} would then name the renamed member of the class `{}`, which its class inherits; the "
            "rename was abandoned.",
            new_name, line_of(scope, source, refs[k].range.start), class_name(scope, **home)));
      }
    }
  }
  return support::Unit{};
}

scope::Refusable<support::Unit> refuse_outside_capture(Scope& scope, std::span<const scope::Located> renamed,
                                                       std::string_view new_name) {
  const std::string_view plain = model::plain_spelling(new_name);
  const auto first = static_cast<std::uint32_t>(scope.sources().size());
  std::optional<std::vector<Scope::ClassBody>> homes;  // read only where a header spells the name
  for (std::uint32_t h = first; h < first + scope.outside().size(); ++h) {
    if (scope::find_word(scope.text_of(h), plain) == std::string_view::npos) continue;
    if (!homes) homes = homes_of(scope, renamed);
    if (homes->empty()) return support::Unit{};
    for (const Scope::Body& body : scope.pasting_bodies(h)) {
      if (scope.analysis(body.first)->semantics->scope(body.second).kind != model::ScopeKind::Class) continue;
      auto home = home_reached(scope, *homes, body, plain);
      if (!home) return support::fail(std::move(home).error());
      if (!*home) continue;
      return support::fail(fmt::format(
          "`{}` in the header `{}`, which the class `{}` pastes and which is outside the files tarvek "
          "indexes, "
          "may then name the renamed member of the class `{}`; the rename was abandoned.",
          new_name, scope::display(scope.path_of(h)), class_name(scope, body), class_name(scope, **home)));
    }
  }
  return support::Unit{};
}

scope::Refusable<support::Unit> refuse_inherited_rebinding(Scope& scope,
                                                           const scope::Occurrences& occurrences,
                                                           std::string_view new_name) {
  // The classes whose chains paste no unread header spelling the new name:
  // a member used a thousand times in a class reads its headers once.
  std::set<Scope::ClassBody> without_unread;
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
      if (!*member) {
        if (without_unread.contains(*cls)) continue;
        auto unread = unread_member(scope, *cls, refs[k].name, new_name);
        if (!unread) return support::fail(std::move(unread).error());
        if (!*unread) {
          without_unread.insert(*cls);
          continue;
        }
        return support::fail(fmt::format(
            "`{}` at {} may then name a member `{}` that the class `{}` takes from the header `{}`, which is "
            "outside the files tarvek indexes; the rename was abandoned.",
            refs[k].name, line_of(scope, source, refs[k].range.start), new_name,
            class_name(scope, (*unread)->first), scope::display(scope.path_of((*unread)->second))));
      }
      auto holder = holding_class(scope, *cls, new_name);
      if (!holder) return support::fail(std::move(holder).error());
      return support::fail(fmt::format(
          "`{}` at {} would then name the member `{}` of the class `{}`, which its class inherits; the "
          "rename was abandoned.",
          refs[k].name, line_of(scope, source, refs[k].range.start), new_name, class_name(scope, *holder)));
    }
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename
