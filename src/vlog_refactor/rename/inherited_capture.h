#pragma once

// A rename that would change which declaration a name left to the bases of
// its class stands for: the language looks there before anything outside
// the class, so a new name can be taken by a member of a base.

#include <span>
#include <string_view>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// A refusal when some use spelled `new_name` whose name is looked up
// through the chain of its class (Scope::chain_class; at the top of a
// header, of each class pasting it) stands in a class that declares one of
// `renamed` (in its body or a header pasted there) or reaches one through
// its chain of bases before it finds the name: after the rename it would
// name that member. A use whose chain cannot be followed may reach one:
// refused too, naming the base.
scope::Refusable<support::Unit> refuse_inherited_capture(scope::Scope& scope,
                                                         std::span<const scope::Located> renamed,
                                                         std::string_view new_name);

// A refusal when a header outside the project, which tarvek reads as text
// only, is pasted into a class that holds one of `renamed` or inherits it
// and spells `new_name`: a use there may then name the renamed member.
scope::Refusable<support::Unit> refuse_outside_capture(scope::Scope& scope,
                                                       std::span<const scope::Located> renamed,
                                                       std::string_view new_name);

// A refusal when a use among `occurrences` whose name is looked up through
// the chain of its class (Scope::chain_class) would, spelled `new_name`, be
// found there: a member of the class's headers or of a base that already
// has the new name would take it.
scope::Refusable<support::Unit> refuse_inherited_rebinding(scope::Scope& scope,
                                                           const scope::Occurrences& occurrences,
                                                           std::string_view new_name);

}  // namespace vlog_refactor::rename
