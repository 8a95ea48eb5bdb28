// Headers pasted into a body that holds declarations of its own (the
// compilation unit, a module or interface, a package, a subroutine, a
// block): what they declare at their top are that body's own there. A bare
// name is looked up in one walk outward from where it is used, each body's
// own declarations and its pastes before the use together, so that the
// nearest wins: a paste further out never takes a use from a local nearer
// it, nor from a name a body on the way imports.

#include <algorithm>
#include <string>
#include <variant>

#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/resolve.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

// A module's kind stands for interfaces too. Classes are read through
// their members instead (class_member), which their bases and handles reach
// as well. The parse reads no program body: its items stand in the
// compilation unit, and a rename refuses a use there (unread_bodies).
bool declares_locals(model::ScopeKind kind) {
  return kind == model::ScopeKind::Function || kind == model::ScopeKind::Task ||
         kind == model::ScopeKind::Block || kind == model::ScopeKind::Generate ||
         kind == model::ScopeKind::Module || kind == model::ScopeKind::Package ||
         kind == model::ScopeKind::Root;
}

// Whether an import of the body `s` brings `name`: named, or offered by
// its package (declared there, exported, or pasted at its top).
bool Scope::imports_name(std::uint32_t source, model::ScopeId s, std::string_view name) {
  const auto& sem = *analysis(source)->semantics;
  for (const model::Import& import : sem.scope(s).imports) {
    if (import.item) {
      if (*import.item == name) return true;
      continue;
    }
    const model::Resolution r =
        vlog_semantic::resolve::scoped(sem.scopes, sem.symbols, s, import.package, name);
    if (std::holds_alternative<model::resolution::Local>(r)) return true;
    if (const auto* paths = std::get_if<model::resolution::Paths>(&r);
        paths && !std::holds_alternative<ws::target::Missing>(ws::follow_paths(index(), name, *paths)))
      return true;
    if (!package_pasted(import.package, name).empty()) return true;
  }
  return false;
}

namespace {

// Whether a use at byte `before` reads what the paste `p` declares: a
// program's paste is its own, which a use outside the program never reads.
bool read_from(const auto& p, std::uint32_t before) {
  return p.program.end <= p.program.start || (p.program.start <= before && before < p.program.end);
}

}  // namespace

// The body's pastes stand in text order among the file's, found by the
// scope each stands in, so a body reads only its own; of those, the ones
// whose headers declare the name at their top, so that a body pasting many
// headers costs a lookup what the few that may answer cost.
std::optional<Scope::Declared> Scope::pasted_in(std::uint32_t source, model::ScopeId body,
                                                std::uint32_t before, std::string_view name) {
  const std::vector<PasteDirective>& pastes = pastes_of(source);
  const std::vector<std::uint32_t>& order = pastes_by_scope(source);
  const BodyPastes& listed = body_pastes(source, body);
  static const std::vector<std::uint32_t> kNone;
  const auto declaring = listed.declaring.find(std::string(name));
  const std::vector<std::uint32_t>& candidates =
      declaring == listed.declaring.end() ? kNone : declaring->second;
  std::optional<Declared> found;
  std::uint32_t stop = static_cast<std::uint32_t>(order.size());
  for (const std::uint32_t at : candidates) {
    const PasteDirective& p = pastes[order[at]];
    ++includes_read_;
    if (p.start >= before) break;
    if (!read_from(p, before)) continue;
    for (const std::uint32_t h : included(source, p.directive)) {
      if (h >= sources_.size()) continue;
      const Paste here{h, {PasteSite{source, p.start, p.nth}}};
      if ((found = declared_in_paste(here, name))) break;
      for (const Paste& deeper : pasted_at_top({h, model::kRootScope})) {
        Paste through = here;
        through.header = deeper.header;
        through.chain.insert(through.chain.end(), deeper.chain.begin(), deeper.chain.end());
        if ((found = declared_in_paste(through, name))) break;
      }
      if (found) break;
    }
    if (found) {
      stop = at;
      break;
    }
  }
  // What an unnamed paste declares is unknown: the lookup goes on past it,
  // and the site is kept for those that must not guess.
  const auto unnamed = [&](const PasteSite& site) {
    std::vector<PasteSite>& met = unnamed_pastes_[std::string(name)];
    if (std::find(met.begin(), met.end(), site) == met.end()) met.push_back(site);
  };
  for (const std::uint32_t at : listed.unnamed) {
    const PasteDirective& p = pastes[order[at]];
    ++includes_read_;
    if (at >= stop || p.start >= before) break;
    if (read_from(p, before)) unnamed(PasteSite{source, p.start, p.nth});
  }
  // A header read here (the one that answers too) invokes, at its top, a
  // macro whose header tarvek cannot name there, as one the body invokes
  // itself would.
  for (const auto& [at, site] : listed.unnamed_inside) {
    const PasteDirective& p = pastes[order[at]];
    ++includes_read_;
    if (at > stop || p.start >= before) break;
    if (read_from(p, before)) unnamed(site);
  }
  return found;
}

const Scope::BodyPastes& Scope::body_pastes(std::uint32_t source, model::ScopeId body) {
  auto [kept, fresh] = kept_->body_pastes_.try_emplace(Body{source, body});
  if (!fresh) return kept->second;
  BodyPastes& out = kept->second;
  const std::vector<PasteDirective>& pastes = pastes_of(source);
  const std::vector<std::uint32_t>& order = pastes_by_scope(source);
  const std::vector<model::ScopeId>& around = include_scopes(source);
  const auto first = std::partition_point(order.begin(), order.end(), [&](std::uint32_t i) {
    return model::index(around[i]) < model::index(body);
  });
  const auto declare = [&](std::uint32_t header, std::uint32_t at) {
    const Analysis* a = analysis(header);
    if (!a) return;
    const auto& sem = *a->semantics;
    for (const model::SymbolId id : sem.scope(model::kRootScope).symbols) {
      std::vector<std::uint32_t>& places = out.declaring[sem.symbol(id).name];
      if (places.empty() || places.back() != at) places.push_back(at);
    }
    const std::vector<PasteDirective>& inner = pastes_of(header);
    for (std::size_t k = 0; k < inner.size(); ++k) {
      if (inner[k].unnamed && include_scopes(header)[k] == model::kRootScope)
        out.unnamed_inside.emplace_back(at, PasteSite{header, inner[k].start, inner[k].nth});
    }
  };
  for (auto it = first; it != order.end() && around[*it] == body; ++it) {
    const PasteDirective& p = pastes[*it];
    const auto at = static_cast<std::uint32_t>(it - order.begin());
    ++includes_read_;
    if (p.unnamed) {
      out.unnamed.push_back(at);
      continue;
    }
    for (const std::uint32_t h : included(source, p.directive)) {
      if (h >= sources_.size()) continue;
      declare(h, at);
      for (const Paste& deeper : pasted_at_top({h, model::kRootScope})) declare(deeper.header, at);
    }
  }
  return out;
}

const std::vector<std::uint32_t>& Scope::pastes_by_scope(std::uint32_t source) {
  auto [kept, fresh] = kept_->pastes_by_scope_.try_emplace(source);
  if (!fresh) return kept->second;
  const std::vector<model::ScopeId>& around = include_scopes(source);
  kept->second.resize(around.size());
  for (std::uint32_t i = 0; i < around.size(); ++i) kept->second[i] = i;
  std::stable_sort(kept->second.begin(), kept->second.end(), [&](std::uint32_t x, std::uint32_t y) {
    return model::index(around[x]) < model::index(around[y]);
  });
  return kept->second;
}

// Most files paste no header, which ends the walk before any scope is read:
// the file's analysis answers alone there.
std::optional<Scope::Nearest> Scope::nearest_local(std::uint32_t source, model::ScopeId from,
                                                   std::uint32_t before, std::string_view name,
                                                   std::optional<model::ScopeId> declared_too) {
  if (pastes_of(source).empty()) return std::nullopt;
  const Analysis* a = analysis(source);
  if (!a) return std::nullopt;
  const auto& sem = *a->semantics;
  for (std::optional<model::ScopeId> s = from; s && model::index(*s) < sem.scopes.size();
       s = sem.scope(*s).parent) {
    const model::Scope& body = sem.scope(*s);
    if (const auto own = body.find(name)) return Nearest{{source, *own}, false};
    if (body.kind == model::ScopeKind::Class) {
      // A member a header pasted there declares; else the bases come first.
      if (const auto member = class_member({source, *s}, name)) return Nearest{*member, true};
      if (body.base) return std::nullopt;
      continue;
    }
    if (declares_locals(body.kind)) {
      if (const auto found = pasted_in(source, *s, before, name)) return Nearest{*found, true};
    }
    if (*s == declared_too || imports_name(source, *s, name)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Scope::Declared> Scope::pasted_local(std::uint32_t source, model::ScopeId from,
                                                   std::uint32_t before, std::string_view name,
                                                   std::optional<model::ScopeId> declared_too) {
  const std::optional<Nearest> found = nearest_local(source, from, before, name, declared_too);
  if (!found || !found->pasted) return std::nullopt;
  return found->declared;
}

std::vector<std::pair<Scope::Body, std::uint32_t>> Scope::pasted_into_bodies(std::uint32_t header) {
  std::vector<std::pair<Body, std::uint32_t>> out;
  for (const auto& [file, at] : pasting(header)) {
    const Analysis* a = file < sources_.size() ? analysis(file) : nullptr;
    if (!a) continue;
    const model::ScopeId s = paste_scope(file, at);
    if (declares_locals(a->semantics->scope(s).kind)) out.emplace_back(Body{file, s}, at);
  }
  return out;
}

}  // namespace vlog_refactor::scope
