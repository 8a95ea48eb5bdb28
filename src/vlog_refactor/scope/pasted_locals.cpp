// Headers pasted into a subroutine's or a block's body: what they declare at
// their top are locals there, which hide any declaration further out for the
// names used after the directive.

#include <algorithm>

#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;

namespace {

// The scopes whose bodies hold declarations of their own that a header may
// add to. Classes and packages are read through their members instead.
bool declares_locals(model::ScopeKind kind) {
  return kind == model::ScopeKind::Function || kind == model::ScopeKind::Task ||
         kind == model::ScopeKind::Block;
}

}  // namespace

// Most files paste no header below their top, which the range test tells
// before any scope is looked up.
std::optional<Scope::Declared> Scope::pasted_local(std::uint32_t source, model::ScopeId from,
                                                   std::uint32_t before, std::string_view name,
                                                   std::optional<model::ScopeId> until) {
  const std::vector<std::uint32_t>& includes = include_tokens(source);
  if (includes.empty()) return std::nullopt;
  const Analysis* a = analysis(source);
  const vlog_parser::lexer::TokenList* tokens = file_tokens(source);
  if (!a || !tokens) return std::nullopt;
  const auto& sem = *a->semantics;
  for (std::optional<model::ScopeId> s = from; s && s != until && model::index(*s) < sem.scopes.size();
       s = sem.scope(*s).parent) {
    const model::Scope& body = sem.scope(*s);
    if (!declares_locals(body.kind)) continue;
    const std::vector<model::ScopeId>& around = include_scopes(source);
    // The directives stand in text order: those in the body from its first on.
    const auto first = std::partition_point(includes.begin(), includes.end(), [&](std::uint32_t k) {
      return (*tokens)[k].start < body.range.start;
    });
    for (auto i = static_cast<std::size_t>(first - includes.begin()); i < includes.size(); ++i) {
      const vlog_parser::token::Token& t = (*tokens)[includes[i]];
      ++includes_read_;
      if (t.start >= before || t.start >= body.range.end) break;
      if (around[i] != *s) continue;
      for (const std::uint32_t h : included(source, t.text)) {
        if (h >= sources_.size()) continue;
        const Paste here{h, {PasteSite{source, t.start}}};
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
    const model::ScopeId s = scope_at(*a->semantics, at);
    if (declares_locals(a->semantics->scope(s).kind)) out.emplace_back(Body{file, s}, at);
  }
  return out;
}

}  // namespace vlog_refactor::scope
