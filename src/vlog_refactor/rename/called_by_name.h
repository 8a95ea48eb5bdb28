#pragma once

// Methods the language itself calls by their name: no use in the text
// spells those calls, so a rename could never carry them along.

#include <string_view>

#include "support/result.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// A refusal when `located` is a subroutine and it or `new_name` is
// `pre_randomize` or `post_randomize`, which `randomize()` calls, or `new`,
// which constructs an object: renaming one away silently drops the call,
// renaming another to it silently adds one. Anything else passes.
scope::Refusable<support::Unit> refuse_called_by_name(scope::Scope& scope, const scope::Located& located,
                                                      std::string_view new_name);

}  // namespace vlog_refactor::rename
