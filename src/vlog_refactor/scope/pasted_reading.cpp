// The reading of the directives that reach the headers one file pastes:
// carried on from one include to the next, so that a file pasting a header
// at each of its functions is read once however many of its pastes are
// asked about, not once up to each.

#include <algorithm>

#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

ArmsReading Scope::reading_to(const PasteSite& site, const Arms::Before& before) {
  const std::span<const Directive> above = reaching(site);
  Reaching& carried = kept_->readings_[site.file];
  // Pastes are asked about in the order of their directives, mostly: one
  // asked about above the last starts the reading again.
  if (above.size() < carried.read) carried = {};
  arm_directives_read_ += above.size() - carried.read;
  carried.reading.read(above.subspan(carried.read), project_defines(), before);
  carried.read = above.size();
  return carried.reading;
}

// The narrowest scope around each, as scope_at answers it (of two as narrow,
// the later), found for all of a file's include directives in one pass over
// its scopes rather than one pass for each directive.
const std::vector<vlog_semantic::model::ScopeId>& Scope::include_scopes(std::uint32_t source) {
  auto [kept, fresh] = kept_->include_scopes_.try_emplace(source);
  if (!fresh) return kept->second;
  const std::vector<PasteDirective>& pastes = pastes_of(source);
  const Analysis* a = source < sources_.size() ? analysis(source) : nullptr;
  kept->second.assign(pastes.size(), vlog_semantic::model::kRootScope);
  if (!a) return kept->second;
  std::vector<std::uint32_t> starts;
  for (const PasteDirective& p : pastes) starts.push_back(p.start);
  std::vector<std::uint32_t> width(pastes.size(), UINT32_MAX);
  const auto& scopes = a->semantics->scopes;
  scopes_read_ += scopes.size();
  for (std::uint32_t i = 0; i < scopes.size(); ++i) {
    const TextRange r = scopes[i].range;
    if (r.end <= r.start) continue;
    const auto first = std::lower_bound(starts.begin(), starts.end(), r.start);
    for (auto at = first; at != starts.end() && *at < r.end; ++at) {
      const auto j = static_cast<std::size_t>(at - starts.begin());
      if (r.end - r.start > width[j]) continue;
      kept->second[j] = vlog_semantic::model::ScopeId{i};
      width[j] = r.end - r.start;
    }
  }
  return kept->second;
}

vlog_semantic::model::ScopeId Scope::paste_scope(std::uint32_t file, std::uint32_t at) {
  const std::vector<PasteDirective>& pastes = pastes_of(file);
  const auto found =
      std::lower_bound(pastes.begin(), pastes.end(), at,
                       [](const PasteDirective& p, std::uint32_t start) { return p.start < start; });
  if (found == pastes.end() || found->start != at) {
    const Analysis* a = file < sources_.size() ? analysis(file) : nullptr;
    return a ? scope_at(*a->semantics, at) : vlog_semantic::model::kRootScope;
  }
  return include_scopes(file)[static_cast<std::size_t>(found - pastes.begin())];
}

vlog_semantic::model::ScopeId Scope::scope_at(const vlog_semantic::Semantics& semantics,
                                              std::uint32_t offset) {
  scopes_read_ += semantics.scopes.size();
  return scope::scope_at(semantics, offset);
}

}  // namespace vlog_refactor::scope
