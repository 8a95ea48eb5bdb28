#include "vlog_semantic/class_chains.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "vlog_semantic/resolve.h"

namespace vlog_semantic::resolve {

namespace {

namespace res = model::resolution;
using model::SymbolId;
using model::SymbolKind;

// What the bases of one class (not the class itself) make of a name.
struct Answer {
  enum class Kind : std::uint8_t { Member, End, Leaves };
  Kind kind = Kind::End;
  SymbolId member{};      // Member: the nearest declaration
  model::ScopeId last{};  // Leaves: the class of the file whose base it does not follow
};

class Chains {
 public:
  Chains(const Scopes& scopes, const Symbols& symbols) : scopes_(scopes), symbols_(symbols) {}

  // The chain of bases above the class `from`, searched for `name`; every
  // class met keeps the answer, so a later use in a class below it stops
  // there. A base the walk met already closes a cycle: each name goes round
  // it once, not once per scope of the file.
  Answer above(ScopeId from, std::string_view name) {
    std::unordered_map<std::uint32_t, Answer>& known = answers_[name];
    std::vector<ScopeId> met;
    std::unordered_set<std::uint32_t> seen;
    Answer answer;
    ScopeId at = from;
    for (;;) {
      if (const auto it = known.find(model::index(at)); it != known.end()) {
        answer = it->second;
        break;
      }
      met.push_back(at);
      seen.insert(model::index(at));
      const std::uint32_t base = base_of(at);
      if (base == kNone) break;
      if (base == kLeaves) {
        answer = {Answer::Kind::Leaves, {}, at};
        break;
      }
      if (const auto member = scopes_[base].find(name)) {
        answer = {Answer::Kind::Member, *member, {}};
        break;
      }
      if (seen.contains(base)) {
        answer = {Answer::Kind::Leaves, {}, at};
        break;
      }
      at = ScopeId{base};
    }
    for (const ScopeId c : met) known.emplace(model::index(c), answer);
    return answer;
  }

 private:
  static constexpr std::uint32_t kUnread = ~std::uint32_t{0};
  static constexpr std::uint32_t kNone = kUnread - 1;    // a class without a base, or no class
  static constexpr std::uint32_t kLeaves = kUnread - 2;  // a base the file does not declare

  // The body of the class's base when the file declares it, as the name is
  // looked up where the class stands.
  std::uint32_t base_of(ScopeId cls) {
    std::uint32_t& kept = bases_.try_emplace(model::index(cls), kUnread).first->second;
    if (kept != kUnread) return kept;
    const model::Scope& c = scopes_[model::index(cls)];
    kept = kNone;
    if (c.kind != model::ScopeKind::Class || !c.base) return kept;
    kept = kLeaves;
    if (!c.parent) return kept;
    if (const auto body = class_named(*c.parent, *c.base)) kept = model::index(*body);
    return kept;
  }

  // The class body that `written` (`C` or `p::C`) names in `scope`.
  std::optional<ScopeId> class_named(ScopeId scope, std::string_view written) const {
    const std::size_t colons = written.find("::");
    const std::string_view head = written.substr(0, colons);
    const model::Resolution r = path_head(scopes_, symbols_, scope, head);
    const auto* local = std::get_if<res::Local>(&r);
    if (local == nullptr) return std::nullopt;
    const model::Symbol* sym = &symbols_[model::index(local->symbol)];
    if (colons != std::string_view::npos) {
      const std::string_view rest = written.substr(colons + 2);
      if (!sym->body || rest.find("::") != std::string_view::npos ||
          (sym->kind != SymbolKind::Package && sym->kind != SymbolKind::Class))
        return std::nullopt;
      const auto member = scopes_[model::index(*sym->body)].find(rest);
      if (!member) return std::nullopt;
      sym = &symbols_[model::index(*member)];
    }
    if (sym->kind != SymbolKind::Class || !sym->body) return std::nullopt;
    return sym->body;
  }

  const Scopes& scopes_;
  const Symbols& symbols_;
  // By class scope read: the body of its base, or kNone, kLeaves.
  std::unordered_map<std::uint32_t, std::uint32_t> bases_;
  std::unordered_map<std::string_view, std::unordered_map<std::uint32_t, Answer>> answers_;
};

// What `resolution`, left to the bases of a class, becomes once `chains`
// has read them for `name`.
void settle(const Scopes& scopes, Chains& chains, std::string_view name, model::Resolution& resolution) {
  auto* inherited = std::get_if<res::Inherited>(&resolution);
  if (inherited == nullptr || !inherited->from || model::index(*inherited->from) >= scopes.size()) return;
  const Answer a = chains.above(*inherited->from, name);
  switch (a.kind) {
    case Answer::Kind::Member:
      resolution = res::Local{a.member};
      break;
    case Answer::Kind::End:
      if (inherited->outer) {
        resolution = res::Local{*inherited->outer};
      } else if (!inherited->paths.empty()) {
        resolution = res::Paths{std::move(inherited->paths)};
      } else {
        resolution = res::Unresolved{};
      }
      break;
    case Answer::Kind::Leaves:
      inherited->base = *scopes[model::index(a.last)].base;
      break;
  }
}

}  // namespace

void follow_bases(const Scopes& scopes, const Symbols& symbols, std::span<model::Reference> references) {
  std::optional<Chains> chains;  // made for the first name a class leaves to its bases
  for (model::Reference& r : references) {
    if (!std::holds_alternative<res::Inherited>(r.resolution)) continue;
    if (!chains) chains.emplace(scopes, symbols);
    settle(scopes, *chains, r.name, r.resolution);
  }
}

model::Resolution follow_bases(const Scopes& scopes, const Symbols& symbols, std::string_view name,
                               model::Resolution resolution) {
  if (!std::holds_alternative<res::Inherited>(resolution)) return resolution;
  Chains chains(scopes, symbols);
  settle(scopes, chains, name, resolution);
  return resolution;
}

}  // namespace vlog_semantic::resolve
