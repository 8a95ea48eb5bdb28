#pragma once

// File operations that the client reports to the server.

#include <string_view>

#include "tarvek_server/json_read.h"

namespace tarvek_server::file_ops {

enum class FilterKind { File, Folder };

// One file-operation filter: {"scheme": "file", "pattern": {"glob": glob,
// "matches": "file" | "folder"}}.
json::Json filter(std::string_view glob, FilterKind kind);

}  // namespace tarvek_server::file_ops
