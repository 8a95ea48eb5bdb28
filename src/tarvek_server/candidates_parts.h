#pragma once

// Internal to the candidates: the pieces of a full build that the
// incremental update shares, so that both give the same lists.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarvek_server/candidates.h"

namespace tarvek_server::candidates::parts {

// One indexed definition under its name: top-level or a member of a container.
struct Site {
  std::optional<std::string_view> container;
  const vlog_semantic::workspace::Def* def;
};

// Every definition and member grouped by name, each group in the order of a
// symbol search: top-level first, then containers in byte order, each in file
// and declaration order. Views into the index.
using SitesByName = std::unordered_map<std::string_view, std::vector<Site>>;
SitesByName sites_by_name(const vlog_semantic::workspace::WorkspaceIndex& index);

// The candidate of one site of `name`.
Candidate candidate(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name,
                    const Site& site);

// Sorted by name with name_less; of adjacent entries of one name and kind, the first.
std::vector<Candidate> units_of(const vlog_semantic::workspace::WorkspaceIndex& index);
std::vector<Candidate> units_of(const vlog_semantic::workspace::WorkspaceIndex& index,
                                const SitesByName& by_name);

// "`define NAME(a, b)", or without parentheses when it takes none.
std::string macro_detail(const vlog_parser::defines::Define& define);

// Every `define of the index, sorted with name_less; of one name, the first.
std::vector<Macro> macros_of(const vlog_semantic::workspace::WorkspaceIndex& index);

}  // namespace tarvek_server::candidates::parts
