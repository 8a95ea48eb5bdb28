#pragma once

// Locations in files that may or may not be open: the text is the open
// document's unsaved text when there is one, else the file on disk.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/results.h"

namespace tarvek_server::locate {

// The URI of `path` and the byte range [start, end) as protocol positions in
// the file's current text; none when the path has no URI or no readable text.
std::optional<protocol::Location> location(const state::Workspace& workspace, std::string_view path,
                                           std::uint32_t start, std::uint32_t end);

}  // namespace tarvek_server::locate
