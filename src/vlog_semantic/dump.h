#pragma once

// Canonical text dump of a semantic model: one line per scope (followed by a
// line per import written in it), per symbol and per reference, every range
// as "start..end" and every name quoted. Tests compare dumps; the format only
// changes together with its golden texts.
// A dump is an owned string read from the model alone; any thread.

#include <string>
#include <string_view>

#include "vlog_semantic/semantics.h"

namespace vlog_semantic::dump {

std::string semantics(const Semantics& s);
// A reference's resolution; `name` is the reference's, which a list of
// paths may end with.
std::string resolution(const model::Resolution& r, std::string_view name = {});
// The outline as indented lines "kind "name" start..end".
std::string outline(const Semantics& s, const std::vector<model::DocumentSymbol>& nodes);

}  // namespace vlog_semantic::dump
