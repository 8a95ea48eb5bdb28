#pragma once

// Whether a rename of a design unit would give it the name another unit of
// the project already has.

#include <string_view>

#include "support/result.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// A refusal naming the other unit when `located` is a module, interface,
// program or package declared at file level and `new_name` already names
// another of these in the scope's index (a package's name too, although the
// language gives packages a name space of their own: tools do not). Any
// other declaration, or a name no such unit has, passes.
scope::Refusable<support::Unit> refuse_taken_unit_name(scope::Scope& scope, const scope::Located& located,
                                                       std::string_view new_name);

}  // namespace vlog_refactor::rename
