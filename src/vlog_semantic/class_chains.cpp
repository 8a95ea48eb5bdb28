#include "vlog_semantic/class_chains.h"

#include <algorithm>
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

// The classes of one file and the base each names, as far as the file
// declares them.
class Bases {
 public:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0} - 1;    // a class without a base, or no class
  static constexpr std::uint32_t kLeaves = ~std::uint32_t{0} - 2;  // a base the file does not declare

  Bases(const Scopes& scopes, const Symbols& symbols) : scopes_(scopes), symbols_(symbols) {}

  // The body of the class's base when the file declares it, as the name is
  // looked up where the class stands; else kNone or kLeaves.
  std::uint32_t of(ScopeId cls) {
    std::uint32_t& kept = kept_.try_emplace(model::index(cls), kUnread).first->second;
    if (kept != kUnread) return kept;
    const model::Scope& c = scopes_[model::index(cls)];
    kept = kNone;
    if (c.kind != model::ScopeKind::Class || !c.base) return kept;
    kept = kLeaves;
    if (!c.parent) return kept;
    if (const auto body = class_named(*c.parent, *c.base)) kept = model::index(*body);
    return kept;
  }

  // The chain above `from` searched for `name` alone: one step per class,
  // up to a class met before (a cycle), which leaves the chain there.
  Answer above(ScopeId from, std::string_view name) {
    std::vector<std::uint32_t> met{model::index(from)};
    for (ScopeId at = from;;) {
      const std::uint32_t base = of(at);
      if (base == kNone) return {};
      if (base == kLeaves || std::find(met.begin(), met.end(), base) != met.end())
        return {Answer::Kind::Leaves, {}, at};
      if (const auto member = scopes_[base].find(name)) return {Answer::Kind::Member, *member, {}};
      met.push_back(base);
      at = ScopeId{base};
    }
  }

 private:
  static constexpr std::uint32_t kUnread = ~std::uint32_t{0};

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
  std::unordered_map<std::uint32_t, std::uint32_t> kept_;  // by class scope read
};

// What `resolution`, left to the bases of a class, becomes once its bases
// give `a`.
void settle(const Scopes& scopes, const Answer& a, model::Resolution& resolution) {
  auto* inherited = std::get_if<res::Inherited>(&resolution);
  if (inherited == nullptr) return;
  switch (a.kind) {
    case Answer::Kind::Member:
      resolution = res::Local{a.member};
      break;
    case Answer::Kind::End:
      if (inherited->outer) {
        resolution = res::Local{*inherited->outer};
      } else if (!inherited->paths.empty()) {
        resolution = std::move(inherited->paths);
      } else {
        resolution = res::Unresolved{};
      }
      break;
    case Answer::Kind::Leaves:
      inherited->base = *scopes[model::index(a.last)].base;
      break;
  }
}

// The class a resolution leaves to its bases, when it is one of the file's scopes.
std::optional<std::uint32_t> asking(const Scopes& scopes, const model::Resolution& resolution) {
  const auto* inherited = std::get_if<res::Inherited>(&resolution);
  if (inherited == nullptr || !inherited->from || model::index(*inherited->from) >= scopes.size())
    return std::nullopt;
  return model::index(*inherited->from);
}

// Every class of the file that a name is asked of walked once, from the
// top of its tree of bases down, with the members of the classes above the
// one being read stacked by name: a name a class leaves to its bases is
// answered by the top of its stack. A class whose chain runs into a cycle
// is read on its own.
class Forest {
 public:
  Forest(const Scopes& scopes, const Symbols& symbols, Bases& bases)
      : scopes_(scopes), symbols_(symbols), bases_(bases) {}

  // Settles the references `asked` of `references`, each left to the bases of a class of the file.
  void settle_all(std::span<model::Reference> references, std::vector<std::uint32_t> asked) {
    const auto class_of = [&](std::uint32_t r) { return *asking(scopes_, references[r].resolution); };
    std::stable_sort(asked.begin(), asked.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return class_of(a) < class_of(b); });
    std::unordered_map<std::uint32_t, std::pair<std::size_t, std::size_t>>
        questions;  // by class: a run of `asked`
    for (std::size_t k = 0; k < asked.size(); ++k) {
      auto [it, added] = questions.try_emplace(class_of(asked[k]), k, k);
      it->second.second = k + 1;
      members_.try_emplace(model::plain_spelling(references[asked[k]].name));
    }
    for (const auto& [cls, run] : questions) link(cls);
    for (const std::uint32_t root : roots_) {
      const bool leaves = bases_.of(ScopeId{root}) == Bases::kLeaves;
      walk(root, [&](std::uint32_t cls) {
        const auto it = questions.find(cls);
        if (it == questions.end()) return;
        for (std::size_t k = it->second.first; k < it->second.second; ++k) {
          model::Reference& r = references[asked[k]];
          settle(scopes_, reply(r.name, root, leaves), r.resolution);
        }
      });
    }
    for (const std::uint32_t r : asked) {
      if (cyclic_.contains(class_of(r)))
        settle(scopes_, bases_.above(ScopeId{class_of(r)}, references[r].name), references[r].resolution);
    }
  }

 private:
  // Joins `start` and the classes above it to their bases, up to a class
  // joined before, a top (roots_) or a cycle (cyclic_, with every class of
  // the way there).
  void link(std::uint32_t start) {
    std::vector<std::uint32_t> path;
    bool cycle = false;
    bool top = false;
    for (std::uint32_t at = start;;) {
      if (const auto it = placed_.find(at); it != placed_.end()) {
        cycle = !it->second || cyclic_.contains(at);
        break;
      }
      placed_.emplace(at, false);
      path.push_back(at);
      const std::uint32_t base = bases_.of(ScopeId{at});
      if (base == Bases::kNone || base == Bases::kLeaves) {
        roots_.push_back(at);
        top = true;
        break;
      }
      at = base;
    }
    for (std::size_t k = 0; k < path.size(); ++k) {
      placed_[path[k]] = true;
      if (cycle) {
        cyclic_.insert(path[k]);
      } else if (!top || k + 1 < path.size()) {
        children_[bases_.of(ScopeId{path[k]})].push_back(path[k]);
      }
    }
  }

  // The tree under `root` depth first: entering a class hands it to `ask`,
  // then stacks its members for the classes below; leaving it unstacks them.
  template <typename Ask>
  void walk(std::uint32_t root, const Ask& ask) {
    std::vector<std::pair<std::uint32_t, std::size_t>> open{{root, 0}};
    ask(root);
    stack(root, true);
    while (!open.empty()) {
      auto& [cls, child] = open.back();
      const auto kids = children_.find(cls);
      if (kids == children_.end() || child == kids->second.size()) {
        stack(cls, false);
        open.pop_back();
        continue;
      }
      const std::uint32_t next = kids->second[child++];
      ask(next);
      stack(next, true);
      open.emplace_back(next, 0);
    }
  }

  // What the classes stacked above make of `name`, in the tree under `root`.
  Answer reply(std::string_view name, std::uint32_t root, bool leaves) const {
    const auto it = members_.find(model::plain_spelling(name));
    if (it != members_.end() && !it->second.empty()) return {Answer::Kind::Member, it->second.back(), {}};
    if (leaves) return {Answer::Kind::Leaves, {}, ScopeId{root}};
    return {};
  }

  void stack(std::uint32_t cls, bool on) {
    const model::Scope& c = scopes_[cls];
    for (const SymbolId id : c.symbols) {
      const std::string_view name = model::plain_spelling(symbols_[model::index(id)].name);
      const auto asked = members_.find(name);
      if (asked == members_.end()) continue;  // a name no class asks its bases for
      if (const auto found = c.find(name); !found || *found != id) continue;  // a name declared again
      if (on) {
        asked->second.push_back(id);
      } else {
        asked->second.pop_back();
      }
    }
  }

  const Scopes& scopes_;
  const Symbols& symbols_;
  Bases& bases_;
  std::vector<std::uint32_t> roots_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children_;
  std::unordered_map<std::uint32_t, bool> placed_;  // false while the class is on the way being linked
  std::unordered_set<std::uint32_t> cyclic_;
  // By each name asked: the members of the classes above, nearest last.
  std::unordered_map<std::string_view, std::vector<SymbolId>> members_;
};

}  // namespace

void follow_bases(const Scopes& scopes, const Symbols& symbols, std::span<model::Reference> references) {
  std::vector<std::uint32_t> asked;
  for (std::uint32_t i = 0; i < references.size(); ++i) {
    if (asking(scopes, references[i].resolution)) asked.push_back(i);
  }
  if (asked.empty()) return;
  Bases bases(scopes, symbols);
  Forest(scopes, symbols, bases).settle_all(references, std::move(asked));
}

model::Resolution follow_bases(const Scopes& scopes, const Symbols& symbols, std::string_view name,
                               model::Resolution resolution) {
  const auto cls = asking(scopes, resolution);
  if (!cls) return resolution;
  Bases bases(scopes, symbols);
  settle(scopes, bases.above(ScopeId{*cls}, name), resolution);
  return resolution;
}

}  // namespace vlog_semantic::resolve
