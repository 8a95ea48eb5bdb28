#pragma once

// Where an include directive's file is found, as a compiler looks for it.
// Both the server's include graph, over the files on disk, and the
// refactorings, over the files they hold, find headers this one way, so
// that a header means the same text to every feature.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek_core::include_search {

// Whether a candidate path names a file that can be included.
using Exists = std::function<bool(const std::string&)>;

// The file that `spelling` (between the directive's quotes, or its angle
// brackets when `angle`) names for a directive of the file at `includer`:
// an absolute spelling as it stands, nothing else tried; else, quoted,
// beside the including file first; then in each of `include_dirs` in their
// order. The first candidate that `exists` accepts wins, normalised
// lexically; none when no candidate is accepted.
std::optional<std::string> find(std::optional<std::string_view> includer, std::string_view spelling,
                                bool angle, std::span<const std::string> include_dirs, const Exists& exists);

// Every file that `spelling` may name for a directive of the file at
// `includer` under one tool or another, which look beside the including
// file (for a quoted name), in the folders they are run from
// (`working_folders`) and along `include_dirs`, in orders of their own:
// each candidate that `exists` accepts, normalised, once, beside first,
// then along `include_dirs`, then in `working_folders`. An absolute spelling
// names itself alone.
std::vector<std::string> find_every(std::optional<std::string_view> includer, std::string_view spelling,
                                    bool angle, std::span<const std::string> include_dirs,
                                    std::span<const std::string> working_folders, const Exists& exists);

}  // namespace tarvek_core::include_search
