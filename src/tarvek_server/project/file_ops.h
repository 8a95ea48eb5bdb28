#pragma once

// File operations that the client reports to the server, and the paths they
// name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/protocol/params.h"
#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::file_ops {

enum class FilterKind { File, Folder };

// One file-operation filter: {"scheme": "file", "pattern": {"glob": glob,
// "matches": "file" | "folder"}}.
json::Json filter(std::string_view glob, FilterKind kind);

// The local path of a file URI, normalised lexically; none for text that is
// not a URI or a URI that names no local file.
std::optional<std::string> path_of(std::string_view uri);

// The old and then the new path of each rename, in order, leaving out the
// URIs that give none.
std::vector<std::string> renamed(const std::vector<params::FileRename>& renames);

}  // namespace tarvek_server::file_ops
