#pragma once

// A member of a class renamed to a name that a class below it uses as an
// inherited or outside name: the use would then name the renamed member.

#include <span>
#include <string_view>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// A refusal when some use spelled `new_name`, which its analysis leaves to
// the base of its class, reaches through the chain of bases a class that
// declares one of `renamed` before it finds the name: after the rename it
// would name that member. Uses whose chain tarvek cannot follow that far
// are not held against the rename.
scope::Refusable<support::Unit> refuse_inherited_capture(scope::Scope& scope,
                                                         std::span<const scope::Located> renamed,
                                                         std::string_view new_name);

}  // namespace vlog_refactor::rename
