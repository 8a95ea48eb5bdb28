// Headers pasted into a body that holds declarations of its own (a module or
// interface, a package, a subroutine, a block): what they declare
// at their top are that body's own there, which hide any declaration further
// out, and what a wildcard import would bring, for the names used after the
// directive.

#include <algorithm>
#include <string>

#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;

namespace {

// The scopes whose bodies hold declarations of their own that a header may
// add to: a module's kind stands for interfaces too. Classes are read
// through their members instead (class_member), which their bases and
// handles reach as well. The parse reads no program body, so a header
// pasted into one is not read here.
bool declares_locals(model::ScopeKind kind) {
  return kind == model::ScopeKind::Function || kind == model::ScopeKind::Task ||
         kind == model::ScopeKind::Block || kind == model::ScopeKind::Generate ||
         kind == model::ScopeKind::Module || kind == model::ScopeKind::Package;
}

}  // namespace

// Most files paste no header below their top, which the range test tells
// before any scope is looked up.
std::optional<Scope::Declared> Scope::pasted_local(std::uint32_t source, model::ScopeId from,
                                                   std::uint32_t before, std::string_view name,
                                                   std::optional<model::ScopeId> until) {
  const std::vector<PasteDirective>& pastes = pastes_of(source);
  if (pastes.empty()) return std::nullopt;
  const Analysis* a = analysis(source);
  if (!a) return std::nullopt;
  const auto& sem = *a->semantics;
  for (std::optional<model::ScopeId> s = from; s && s != until && model::index(*s) < sem.scopes.size();
       s = sem.scope(*s).parent) {
    const model::Scope& body = sem.scope(*s);
    if (!declares_locals(body.kind)) continue;
    const std::vector<model::ScopeId>& around = include_scopes(source);
    // The pastes stand in text order: those in the body from its first on.
    const auto first = std::partition_point(
        pastes.begin(), pastes.end(), [&](const PasteDirective& p) { return p.start < body.range.start; });
    for (auto i = static_cast<std::size_t>(first - pastes.begin()); i < pastes.size(); ++i) {
      const PasteDirective& p = pastes[i];
      ++includes_read_;
      if (p.start >= before || p.start >= body.range.end) break;
      if (around[i] != *s) continue;
      if (p.unnamed) {
        // What it declares is unknown: the lookup goes on, and the site is
        // kept for those that must not guess.
        std::vector<PasteSite>& met = unnamed_pastes_[std::string(name)];
        const PasteSite site{source, p.start, p.nth};
        if (std::find(met.begin(), met.end(), site) == met.end()) met.push_back(site);
        continue;
      }
      for (const std::uint32_t h : included(source, p.directive)) {
        if (h >= sources_.size()) continue;
        const Paste here{h, {PasteSite{source, p.start, p.nth}}};
        if (const auto found = declared_in_paste(here, name)) return found;
        for (const Paste& deeper : pasted_at_top({h, model::kRootScope})) {
          Paste through = here;
          through.header = deeper.header;
          through.chain.insert(through.chain.end(), deeper.chain.begin(), deeper.chain.end());
          if (const auto found = declared_in_paste(through, name)) return found;
        }
      }
    }
  }
  return std::nullopt;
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
