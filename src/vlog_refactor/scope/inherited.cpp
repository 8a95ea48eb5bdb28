// Names that a file's analysis leaves to the base of their class, followed
// up the chain of base classes through the scope's analyses.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <span>
#include <tuple>
#include <variant>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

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

// The one walk up a chain of bases, with the one check for a cycle: every
// lookup of a name above a class (the member it finds, the classes it
// reads) is answered from it. Every class met keeps the answer, so the uses
// of a long chain cost one step per class and name in all.
Refusable<std::optional<Scope::Above>> Scope::climb(ClassBody cls, std::string_view name) {
  using Answer = Refusable<std::optional<Above>>;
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
    if (const auto member = class_member(*next, name)) {
      answer = Answer(std::optional<Above>(Above{*member, *next}));
      break;
    }
    at = *next;
  }
  for (const ClassBody& c : walked) above_.emplace(AboveKey{c, std::string(name)}, *answer);
  return *answer;
}

Refusable<std::optional<Scope::Declared>> Scope::member_above(ClassBody cls, std::string_view name) {
  auto above = climb(cls, name);
  if (!above) return support::fail(std::move(above).error());
  if (!*above) return std::optional<Declared>();
  return std::optional<Declared>((*above)->member);
}

Refusable<std::optional<Scope::Declared>> Scope::member_in(ClassBody cls, std::string_view name) {
  if (const auto own = class_member(cls, name)) return std::optional<Declared>(*own);
  return member_above(cls, name);
}

// The walk has answered without a cycle, so following the kept bases to the
// class that holds the member, or to the chain's end, ends.
Refusable<std::vector<Scope::ClassBody>> Scope::bases_read(ClassBody cls, std::string_view name) {
  auto above = climb(cls, name);
  if (!above) return support::fail(std::move(above).error());
  std::vector<ClassBody> out;
  for (ClassBody at = cls; analysis(at.first)->semantics->scope(at.second).base;) {
    auto next = base_class(at.first, at.second, name);
    if (!next) break;
    out.push_back(*next);
    if (*above && (*above)->holder == *next) break;
    at = *next;
  }
  return out;
}

namespace {

// How a name is written: bare, after `this.`, after `super.`, or after
// another handle or a `::`.
enum class Written : std::uint8_t { Bare, This, Super, Other };

Written written_before(std::string_view text, std::uint32_t start) {
  std::size_t at = std::min<std::size_t>(start, text.size());
  const auto skip_blanks = [&] {
    while (at > 0 &&
           (text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\n' || text[at - 1] == '\r'))
      --at;
  };
  skip_blanks();
  if (at >= 2 && text.substr(at - 2, 2) == "::") return Written::Other;
  if (at == 0 || text[at - 1] != '.') return Written::Bare;
  --at;
  skip_blanks();
  const auto word_before = [&](std::string_view word) {
    if (at < word.size() || text.substr(at - word.size(), word.size()) != word) return false;
    const std::size_t before = at - word.size();
    if (before == 0) return true;
    const char c = text[before - 1];
    return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$');
  };
  if (word_before("this")) return Written::This;
  if (word_before("super")) return Written::Super;
  return Written::Other;
}

// The innermost class around a scope of a file.
std::optional<model::ScopeId> class_around(const vlog_semantic::Semantics& sem, model::ScopeId s) {
  for (std::optional<model::ScopeId> at = s; at && model::index(*at) < sem.scopes.size();
       at = sem.scope(*at).parent) {
    if (sem.scope(*at).kind == model::ScopeKind::Class) return at;
  }
  return std::nullopt;
}

// Whether the scope `outer` holds the scope `inner`, or is it.
bool holds_scope(const vlog_semantic::Semantics& sem, model::ScopeId outer, model::ScopeId inner) {
  for (std::optional<model::ScopeId> at = inner; at && model::index(*at) < sem.scopes.size();
       at = sem.scope(*at).parent) {
    if (*at == outer) return true;
  }
  return false;
}

}  // namespace

Refusable<std::optional<Scope::Declared>> Scope::member_seen(std::uint32_t source, std::uint32_t ref,
                                                             ClassBody cls) {
  const model::Reference& r = analysis(source)->semantics->references[ref];
  if (written_before(sources_[source].text, r.range.start) == Written::Super)
    return member_above(cls, r.name);
  return member_in(cls, r.name);
}

// Only a file that pastes a header can hold a class whose header the
// analysis missed: the classes of an in-file chain are all the file's.
std::optional<Scope::ClassBody> Scope::chain_class(std::uint32_t source, std::uint32_t ref) {
  if (const auto inheriting = inheriting_class(source, ref)) return inheriting;
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size() || pastes_of(source).empty()) return std::nullopt;
  const auto& sem = *a->semantics;
  const model::Reference& r = sem.references[ref];
  const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
  if (!local || model::index(local->symbol) >= sem.symbols.size()) return std::nullopt;
  const std::optional<model::ScopeId> cls = class_around(sem, r.scope);
  if (!cls) return std::nullopt;
  // A name the class or a method of it declares is no base's; a member of
  // another class or a name outside the class is what the chain led to.
  const model::ScopeId home = sem.symbol(local->symbol).scope;
  const bool member_elsewhere = sem.scope(home).kind == model::ScopeKind::Class && home != *cls;
  if (!member_elsewhere && holds_scope(sem, *cls, home)) return std::nullopt;
  const Written written = written_before(sources_[source].text, r.range.start);
  if (written != Written::Bare && written != Written::This) return std::nullopt;
  return ClassBody(source, *cls);
}

std::optional<Scope::Declared> Scope::hidden_by_pasted(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size()) return std::nullopt;
  if (const auto member = handle_member(source, ref)) return member;
  if (const auto member = scoped_member(source, ref)) return member;
  const model::Reference& r = a->semantics->references[ref];
  const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
  // A local that a header declares is nearer than anything the analysis
  // found outside the body that pastes it.
  if (!pastes_of(source).empty() && written_before(sources_[source].text, r.range.start) == Written::Bare) {
    if (const auto here = pasted_local(source, r.scope, r.range.start, r.name)) return here;
  }
  const std::optional<ClassBody> cls = local ? chain_class(source, ref) : std::nullopt;
  if (!cls) return std::nullopt;
  auto found = member_in(*cls, r.name);
  if (!found || !*found || **found == Declared(source, local->symbol)) return std::nullopt;
  return **found;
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
  // The class's body does not declare the name (else it would be resolved),
  // but a header pasted there may; `super.x` means the base's even so.
  auto member = member_seen(source, ref, *cls);
  if (!member) return support::fail(std::move(member).error());
  if (*member) return declaration((*member)->first, (*member)->second, r.range);
  return outward_declaration(source, ref);
}

}  // namespace vlog_refactor::scope
