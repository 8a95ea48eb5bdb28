#pragma once

// The files outside the project that its files include. A walk of one
// folder does not find a header included from beside it (`../inc/x.svh`),
// yet that header's text is pasted into a project file: a rename must know
// what it spells, though nothing there is indexed or edited.

#include <vector>

#include "tarvek_server/project/state.h"

namespace tarvek_server::outside_headers {

// Each file that a project file includes and that is no project file (the
// include graph's edges as of the last rebuild, and the open documents'
// directives as they stand now), then the files those include in turn,
// resolved as the include graph resolves directives: beside the including
// file, then along the include directories. Each once, with its text, in
// the order first reached; a file that cannot be read is left out. Only
// these files are read.
std::vector<state::CollectedSource> find(const state::Workspace& workspace);

// Views of the headers' paths and texts, as the refactorings take them; valid
// while `headers` lives.
std::vector<vlog_semantic::workspace::FileText> file_texts(
    const std::vector<state::CollectedSource>& headers);

}  // namespace tarvek_server::outside_headers
