#pragma once

// The project-wide search behind "find references": every place in the
// project's sources that names the declaration under a position, found with
// the same scope and occurrence search that rename uses, so that the two
// always agree on what counts as an occurrence. Names in macro invocation
// arguments that resolve to the declaration where the invocation stands are
// occurrences too.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::references {

// One occurrence: the source's path as the sources spell it, and the range
// of the name in that source's text.
struct ProjectOccurrence {
  std::string path;
  TextRange range;

  friend bool operator==(const ProjectOccurrence&, const ProjectOccurrence&) = default;
};

// The occurrences of the declaration under byte `offset` of the source at
// `path`, sorted by path (component by component) and then by start; each
// range spells the declared name in its source's text. With
// `include_declaration` clear, the declaration's own name is left out. None
// when the position names no declaration the scope can locate or its
// occurrences cannot be collected. A use in a class whose chain of bases
// cannot be followed counts as what its name means outside the class, as a
// rename would not guess. `cache`, when given, is used as by
// `scope::Scope::build`.
std::optional<std::vector<ProjectOccurrence>> find_references(std::span<const scope::Source> sources,
                                                              std::string_view path, std::uint32_t offset,
                                                              bool include_declaration,
                                                              scope::Cache* cache = nullptr);
// The same over a project as its holder keeps it.
std::optional<std::vector<ProjectOccurrence>> find_references(const scope::Project& project,
                                                              std::string_view path, std::uint32_t offset,
                                                              bool include_declaration);

}  // namespace vlog_refactor::references
