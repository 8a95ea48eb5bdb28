// Names that a file's analysis leaves to the base of their class, followed
// up the chain of base classes through the scope's analyses.

#include <fmt/format.h>

#include <tuple>
#include <variant>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

// A chain of bases longer than this is taken for a cycle.
constexpr int kMaxBases = 64;

std::string_view last_name(std::string_view scoped) {
  const std::size_t k = scoped.rfind("::");
  return k == std::string_view::npos ? scoped : scoped.substr(k + 2);
}

// Whether the name starting at `start` follows `::` (`C::x`): it is then a
// member of the class named there, not of the class it is written in.
bool after_scope_operator(std::string_view text, std::uint32_t start) {
  while (start > 0 && start <= text.size() &&
         (text[start - 1] == ' ' || text[start - 1] == '\t' || text[start - 1] == '\n' ||
          text[start - 1] == '\r')) {
    --start;
  }
  return start >= 2 && start <= text.size() && text.substr(start - 2, 2) == "::";
}

// The innermost class around `start` whose base is written `base`.
std::optional<model::ScopeId> class_around(const vlog_semantic::Semantics& sem, model::ScopeId start,
                                           std::string_view base) {
  for (std::optional<model::ScopeId> s = start; s && model::index(*s) < sem.scopes.size();
       s = sem.scope(*s).parent) {
    const model::Scope& scope = sem.scope(*s);
    if (scope.kind == model::ScopeKind::Class && scope.base && *scope.base == base) return s;
  }
  return std::nullopt;
}

// The reference naming the base of the class `c`: the use of the base's last
// name that the class's declaration records where the class stands.
std::optional<std::uint32_t> base_use(const vlog_semantic::Semantics& sem, const model::Symbol& c,
                                      std::string_view base) {
  const std::string_view last = model::plain_spelling(last_name(base));
  for (std::uint32_t k = 0; k < sem.references.size(); ++k) {
    const model::Reference& r = sem.references[k];
    if (r.scope == c.scope && r.range.start >= c.name_range.end && r.range.end <= c.range.end &&
        r.range.start < r.range.end && model::plain_spelling(r.name) == last)
      return k;
  }
  return std::nullopt;
}

}  // namespace

Refusable<Scope::ClassBody> Scope::base_class(std::uint32_t source, model::ScopeId body,
                                              std::string_view name) {
  const Analysis* a = analysis(source);
  const model::Scope& cls = a->semantics->scope(body);
  const std::string base = cls.base.value_or(std::string());
  const auto unfollowed = [&](std::string_view why) {
    return support::fail(fmt::format(
        "`{}` may be declared in the base class `{}`, {}; renaming it would be a guess.", name, base, why));
  };
  const auto& sem = *a->semantics;
  const std::optional<std::uint32_t> use =
      cls.owner ? base_use(sem, sem.symbol(*cls.owner), base) : std::nullopt;
  if (!use) return unfollowed("which tarvek does not resolve");
  std::optional<std::pair<std::uint32_t, model::SymbolId>> found;
  if (const auto* local = std::get_if<model::resolution::Local>(&sem.references[*use].resolution)) {
    found = std::pair(source, local->symbol);
  } else if (const ws::ExternalTarget* t = a->externals.get(model::ReferenceId{*use})) {
    if (std::holds_alternative<ws::target::Multiple>(*t))
      return unfollowed("which is declared in more than one indexed file");
    if (const auto* one = std::get_if<ws::target::Single>(t)) found = indexed_symbol(one->def);
  }
  if (!found) return unfollowed("whose declaration is not in the files tarvek indexes");
  const model::Symbol& declared = analysis(found->first)->semantics->symbol(found->second);
  if (declared.kind != model::SymbolKind::Class || !declared.body)
    return unfollowed("which tarvek does not follow to the class it stands for");
  return std::pair(found->first, *declared.body);
}

Refusable<Located> Scope::inherited_declaration(std::uint32_t source, std::uint32_t ref,
                                                std::vector<ClassBody>* visited) {
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size())
    return support::fail(std::string("there is no symbol to rename at this position."));
  const model::Reference& r = a->semantics->references[ref];
  const auto* inherited = std::get_if<model::resolution::Inherited>(&r.resolution);
  if (!inherited) return outward_declaration(source, ref);
  const std::optional<model::ScopeId> start = after_scope_operator(sources_[source].text, r.range.start)
                                                  ? std::nullopt
                                                  : class_around(*a->semantics, r.scope, inherited->base);
  if (!start) {
    return support::fail(fmt::format(
        "`{}` could only come from the base class `{}`, which tarvek does not resolve; renaming it would be "
        "a guess.",
        r.name, inherited->base));
  }
  // The class itself does not declare the name (else it would be resolved),
  // and `super.x` means the base's even where it does.
  std::uint32_t file = source;
  model::ScopeId body = *start;
  for (int hop = 0; hop < kMaxBases; ++hop) {
    const model::Scope& cls = analysis(file)->semantics->scope(body);
    if (visited != nullptr) visited->emplace_back(file, body);
    if (hop > 0) {
      if (const auto member = cls.find(r.name)) return declaration(file, *member, r.range);
    }
    if (!cls.base) return outward_declaration(source, ref);
    auto next = base_class(file, body, r.name);
    if (!next) return support::fail(std::move(next).error());
    std::tie(file, body) = *next;
  }
  return support::fail(fmt::format(
      "the base classes above `{}` run in a cycle, so tarvek cannot tell what it names.", r.name));
}

}  // namespace vlog_refactor::scope
