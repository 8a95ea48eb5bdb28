#pragma once

// Change events applied to a document's text as the editor applies them.

#include <string>
#include <vector>

#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/params.h"

namespace tarvek_server::sync {

// Applies one change event to `text`. Without a range the event's text
// replaces the whole text. With a range, its positions (UTF-16, converted
// over a fresh line index of `text`; an end before the start counts as the
// start) select the bytes to replace; when either offset falls inside a
// UTF-8 character the event is skipped and false is returned.
bool apply_change(std::string& text, const params::ContentChange& change);

// The text after every event, each applied to the previous one's result.
std::string apply_changes(std::string text, const std::vector<params::ContentChange>& changes);

// The same result, the first event's positions converted over `positions`,
// a view of `text` and its line tables as the open document keeps them:
// a keystroke in a large document then scans no line ends.
std::string apply_changes(std::string_view text, const convert::Positions& positions,
                          const std::vector<params::ContentChange>& changes);

}  // namespace tarvek_server::sync
