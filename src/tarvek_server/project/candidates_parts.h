#pragma once

// Internal to the candidates: the pieces of a full build that the
// incremental update shares, so that both give the same lists.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/project/candidates.h"

namespace tarvek_server::candidates::parts {

// One indexed definition under its name: top-level or a member of a container.
struct Site {
  std::optional<std::string_view> container;
  const vlog_semantic::workspace::Def* def;
};

// Every definition and member grouped by name, each group in the order of a
// symbol search: top-level first, then containers in byte order, each in file
// and declaration order. Views into the index. One flat table rather than a
// list per name: a 5,000-file project has 420,000 sites under 60,000 names.
struct SitesByName {
  std::vector<std::string_view> names;  // one per group, in no particular order
  std::vector<std::uint32_t> starts;    // group g is sites[starts[g], starts[g + 1])
  std::vector<Site> sites;

  std::size_t size() const { return names.size(); }
  std::span<const Site> group(std::size_t g) const {
    return std::span<const Site>(sites).subspan(starts[g], starts[g + 1] - starts[g]);
  }
};
SitesByName sites_by_name(const vlog_semantic::workspace::WorkspaceIndex& index);

// The candidate of one site of `name`.
Candidate candidate(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name,
                    const Site& site);

// Sorted by name with name_less; of adjacent entries of one name and kind, the first.
std::vector<Candidate> units_of(const vlog_semantic::workspace::WorkspaceIndex& index);
std::vector<Candidate> units_of(const vlog_semantic::workspace::WorkspaceIndex& index,
                                const SitesByName& by_name);
// The groups of `by_name` sorted by name with name_less.
std::vector<std::uint32_t> name_order(const SitesByName& by_name);
// Appends the units of `groups` (a run of name_order) in that order: the
// units of all groups, appended run after run, are units_of.
void append_units(const vlog_semantic::workspace::WorkspaceIndex& index, const SitesByName& by_name,
                  std::span<const std::uint32_t> groups, std::vector<Candidate>& out);

// "`define NAME(a, b)", or without parentheses when it takes none.
std::string macro_detail(const vlog_parser::defines::Define& define);

// Every `define of the index, sorted with name_less; of one name, the first.
std::vector<Macro> macros_of(const vlog_semantic::workspace::WorkspaceIndex& index);

}  // namespace tarvek_server::candidates::parts
