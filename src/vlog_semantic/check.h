#pragma once

// Consistency check of a semantic model, run by tests, the corpus run and the
// fuzz target: ids in range, a proper scope tree, one symbol per name and
// scope, owners and bodies that match, Local references to visible symbols,
// ranges inside the text.
// It only reads the model and returns owned messages; any thread.

#include <string>
#include <string_view>

#include "vlog_semantic/semantics.h"

namespace vlog_semantic {

// The first broken invariant, described; empty when the model is sound.
std::string check_invariants(const Semantics& s, std::string_view text);

}  // namespace vlog_semantic
