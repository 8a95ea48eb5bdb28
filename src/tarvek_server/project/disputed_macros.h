#pragma once

// The macros defined outside a document that tools read differently: a line
// comment in the definition ends in a backslash with more below (one tool
// goes on with it and pastes the comment where the macro is used, which
// swallows the rest of that line), or a directive stands between the quotes
// it writes. The formatter lays out a use of one in the document as it lays
// out a use of such a macro the document defines (vlog_formatter's
// Options::disputed_elsewhere).

#include <string>
#include <vector>

#include "tarvek_server/project/state.h"

namespace tarvek_server::disputed_macros {

// The names, sorted and each once, of the disputed definitions outside
// `document` and of those outside it that invoke one at any depth (a name
// built from what a parameter takes invokes each its pieces can spell): in the index's
// files, each open document as its current text reads (the document's own
// file aside: the formatter reads its text), and in the headers the
// document may include that the index does not hold. Every definition
// counts, whether or not it is the one in force at a use: a use laid out as
// written where another definition was in force only keeps its layout.
// Reads only the records' flags where none is disputed.
std::vector<std::string> elsewhere(const state::Workspace& workspace, const state::Document& document);

}  // namespace tarvek_server::disputed_macros
