// Names that a file's analysis leaves to the base of their class, followed
// up the chain of base classes through the scope's analyses.

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <span>
#include <tuple>
#include <variant>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

std::string_view last_name(std::string_view scoped) {
  const std::size_t k = scoped.rfind("::");
  return k == std::string_view::npos ? scoped : scoped.substr(k + 2);
}

// The reference naming the base of the class `c`: the use of the base's last
// name that the class's declaration records where the class stands, after
// its name. `by_start` holds the file's references by where they start, so
// that only those between the name and the base are read.
std::optional<std::uint32_t> base_use(const vlog_semantic::Semantics& sem,
                                      std::span<const std::uint32_t> by_start, const model::Symbol& c,
                                      std::string_view base) {
  const std::string_view last = model::plain_spelling(last_name(base));
  auto it =
      std::lower_bound(by_start.begin(), by_start.end(), c.name_range.end,
                       [&](std::uint32_t k, std::uint32_t at) { return sem.references[k].range.start < at; });
  for (; it != by_start.end() && sem.references[*it].range.start < c.range.end; ++it) {
    const model::Reference& r = sem.references[*it];
    if (r.scope == c.scope && r.range.end <= c.range.end && r.range.start < r.range.end &&
        model::plain_spelling(r.name) == last)
      return *it;
  }
  return std::nullopt;
}

const model::resolution::Inherited* inherited_of(const Analysis* a, std::uint32_t ref) {
  if (a == nullptr || ref >= a->semantics->references.size()) return nullptr;
  return std::get_if<model::resolution::Inherited>(&a->semantics->references[ref].resolution);
}

}  // namespace

// The refusal's reason alone, without the name looked up: a class's base is
// read once for every name.
Refusable<Scope::ClassBody> Scope::read_base_class(std::uint32_t source, model::ScopeId body) {
  const Analysis* a = analysis(source);
  const auto& sem = *a->semantics;
  const model::Scope& cls = sem.scope(body);
  const std::string base = cls.base.value_or(std::string());
  auto by_start = references_by_start_.find(source);
  if (by_start == references_by_start_.end()) {
    std::vector<std::uint32_t> order(sem.references.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return sem.references[a].range.start < sem.references[b].range.start;
    });
    by_start = references_by_start_.emplace(source, std::move(order)).first;
  }
  const std::optional<std::uint32_t> use =
      cls.owner ? base_use(sem, by_start->second, sem.symbol(*cls.owner), base) : std::nullopt;
  if (!use) return support::fail(std::string("which tarvek does not resolve"));
  std::optional<Declared> found;
  if (const auto* local = std::get_if<model::resolution::Local>(&sem.references[*use].resolution)) {
    found = Declared(source, local->symbol);
  } else if (const ws::ExternalTarget* t = a->externals.get(model::ReferenceId{*use})) {
    if (std::holds_alternative<ws::target::Multiple>(*t))
      return support::fail(std::string("which is declared in more than one indexed file"));
    if (const auto* one = std::get_if<ws::target::Single>(t)) found = indexed_symbol(one->def);
  }
  if (!found) return support::fail(std::string("whose declaration is not in the files tarvek indexes"));
  const model::Symbol& declared = analysis(found->first)->semantics->symbol(found->second);
  if (declared.kind != model::SymbolKind::Class || !declared.body)
    return support::fail(std::string("which tarvek does not follow to the class it stands for"));
  return ClassBody(found->first, *declared.body);
}

Refusable<Scope::ClassBody> Scope::base_class(std::uint32_t source, model::ScopeId body,
                                              std::string_view name) {
  const ClassBody cls(source, body);
  auto it = bases_.find(cls);
  if (it == bases_.end()) it = bases_.emplace(cls, read_base_class(source, body)).first;
  if (it->second) return it->second.value();
  return support::fail(
      fmt::format("`{}` may be declared in the base class `{}`, {}; renaming it would be a guess.", name,
                  analysis(source)->semantics->scope(body).base.value_or(std::string()), it->second.error()));
}

Refusable<std::vector<Scope::ClassBody>> Scope::bases_read(ClassBody cls, std::string_view name) {
  std::vector<ClassBody> out;
  std::set<ClassBody> met{cls};
  for (ClassBody at = cls;;) {
    if (!analysis(at.first)->semantics->scope(at.second).base) return out;
    auto next = base_class(at.first, at.second, name);
    if (!next) return support::fail(std::move(next).error());
    if (!met.insert(*next).second) {
      return support::fail(fmt::format(
          "the base classes above `{}` run in a cycle at `{}`, so tarvek cannot tell what it names.", name,
          analysis(at.first)->semantics->scope(at.second).base.value_or(std::string())));
    }
    out.push_back(*next);
    if (analysis(next->first)->semantics->scope(next->second).find(name)) return out;
    at = *next;
  }
}

Refusable<std::optional<Scope::Declared>> Scope::member_above(ClassBody cls, std::string_view name) {
  using Answer = Refusable<std::optional<Declared>>;
  // The classes this lookup reads, each of which gets its answer.
  std::vector<ClassBody> walked;
  std::set<ClassBody> met;
  std::optional<Answer> answer;
  for (ClassBody at = cls; !answer;) {
    if (const auto known = above_.find(AboveKey{at, std::string(name)}); known != above_.end()) {
      answer = known->second;
      break;
    }
    walked.push_back(at);
    met.insert(at);
    const model::Scope& body = analysis(at.first)->semantics->scope(at.second);
    if (!body.base) {
      answer = Answer(std::nullopt);
      break;
    }
    auto next = base_class(at.first, at.second, name);
    if (!next) {
      answer = Answer(support::fail(std::move(next).error()));
      break;
    }
    if (met.contains(*next)) {
      answer = Answer(support::fail(fmt::format(
          "the base classes above `{}` run in a cycle at `{}`, so tarvek cannot tell what it names.", name,
          *body.base)));
      break;
    }
    if (const auto member = analysis(next->first)->semantics->scope(next->second).find(name)) {
      answer = Answer(std::optional<Declared>(Declared(next->first, *member)));
      break;
    }
    at = *next;
  }
  for (const ClassBody& c : walked) above_.emplace(AboveKey{c, std::string(name)}, *answer);
  return *answer;
}

std::optional<Scope::ClassBody> Scope::inheriting_class(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  const auto* inherited = inherited_of(a, ref);
  if (inherited == nullptr || !inherited->from ||
      model::index(*inherited->from) >= a->semantics->scopes.size())
    return std::nullopt;
  return ClassBody(source, *inherited->from);
}

Refusable<std::optional<Scope::Declared>> Scope::outside_meaning(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  const auto* inherited = inherited_of(a, ref);
  if (inherited == nullptr) return std::optional<Declared>();
  if (inherited->outer) return std::optional<Declared>(Declared(source, *inherited->outer));
  const std::string& name = a->semantics->references[ref].name;
  const ws::ExternalTarget t = ws::follow_paths(index(), name, inherited->paths);
  if (std::holds_alternative<ws::target::Multiple>(t)) {
    return support::fail(fmt::format(
        "`{}` is declared in more than one indexed file; tarvek will not guess which declaration this rename "
        "means.",
        name));
  }
  if (const auto* one = std::get_if<ws::target::Single>(&t)) return indexed_symbol(one->def);
  return std::optional<Declared>();
}

Refusable<Located> Scope::inherited_declaration(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size())
    return support::fail(std::string("there is no symbol to rename at this position."));
  const model::Reference& r = a->semantics->references[ref];
  const auto* inherited = inherited_of(a, ref);
  if (!inherited) return outward_declaration(source, ref);
  const std::optional<ClassBody> cls = inheriting_class(source, ref);
  if (!cls) {
    return support::fail(fmt::format(
        "`{}` could only come from the base class `{}`, which tarvek does not resolve; renaming it would be "
        "a guess.",
        r.name, inherited->base));
  }
  // The class itself does not declare the name (else it would be resolved),
  // and `super.x` means the base's even where it does.
  auto member = member_above(*cls, r.name);
  if (!member) return support::fail(std::move(member).error());
  if (*member) return declaration((*member)->first, (*member)->second, r.range);
  return outward_declaration(source, ref);
}

}  // namespace vlog_refactor::scope
