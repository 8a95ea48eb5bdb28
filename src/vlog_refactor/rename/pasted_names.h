#pragma once

// A declaration at the top of a header pasted into a class or a package is
// a member of it, declared beside the class's or package's own and those of
// the other headers pasted there: a new name one of them declares would be
// declared twice.

#include <string_view>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// A refusal when the class or package that the located declaration belongs
// to (the one whose body declares it, or each that pastes the header at
// whose top it stands) already declares `new_name`, in its body or at the
// top of a header pasted there. Nothing to refuse for a declaration of no
// class or package, or one that pastes no header.
scope::Refusable<support::Unit> refuse_taken_beside_pasted(scope::Scope& scope, const scope::Located& located,
                                                           std::string_view new_name);

}  // namespace vlog_refactor::rename
