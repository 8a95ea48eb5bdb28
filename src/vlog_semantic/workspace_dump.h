#pragma once

// Canonical text dump of a workspace index: one line per file, per define
// record, per top-level definition and per member definition, in index order.
// Tests compare dumps; the format only changes together with its golden texts.
// A dump is an owned string read from the index alone; any thread.

#include <string>

#include "vlog_semantic/workspace.h"

namespace vlog_semantic::workspace {

std::string dump(const WorkspaceIndex& index);

}  // namespace vlog_semantic::workspace
