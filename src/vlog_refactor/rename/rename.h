#pragma once

// Renaming a symbol across a project, proved safe before it is offered.

#include <cstdint>
#include <span>
#include <string_view>

#include "vlog_refactor/edit.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// Renames the symbol under byte `offset` of the file at `path` to `new_name`
// across `sources`: one edit per place that names its declaration (names in
// macro invocation arguments among them, where the macro hands them through
// as whole tokens), then proof that no other spelling of the name could still
// name it (`unsafe_places`, and any spelling in the project's files outside
// it, which are never edited), that every edited file lexes to the same tokens
// and comments with only that name changed, and that no file that mentions the
// old or the new name changes meaning. Any failure is one refusal sentence and
// no edit; a success carries no notes. `cache`, when given, lets unchanged
// files skip their analysis.
// With a warm cache (bench_rename, shared 8-core machine under load): a module
// instantiated in 100 of 5,000 files, 90 to 130 ms; a local signal of a 1 MB
// file, 38 to 60 ms, of which re-analysing the edited text is about 40%.
scope::Refusable<RefactorEdit> rename(std::span<const scope::Source> sources, std::string_view path,
                                      std::uint32_t offset, std::string_view new_name,
                                      scope::Cache* cache = nullptr);
// The same over a project as its holder keeps it.
scope::Refusable<RefactorEdit> rename(const scope::Project& project, std::string_view path,
                                      std::uint32_t offset, std::string_view new_name);

}  // namespace vlog_refactor::rename
