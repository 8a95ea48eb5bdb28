#pragma once

// Instances that a macro writes. A macro whose definition tarvek reads may
// write the module's name of an instantiation (`LEAF_T u_leaf (...);`) or a
// whole instance (`MK_LEAF`); that instance is one of the module's, yet the
// parser sees only the invocation, so a port operation could not keep its
// connections in step. The operation refuses instead, naming the macro.

#include "support/result.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// Nothing when no macro invocation, where an instantiation may stand, may
// write an instance of `module`: an invocation as an item, or as the module
// name of an instantiation, of a macro whose definition spells the module's
// name (or invokes one that does), or one as an item whose arguments spell
// it, or of a macro that pastes tokens (` `` `) whose pieces may join into
// it. Else a refusal naming the first such macro and where it is invoked.
// The files read are parsed in `trees`.
Refusable<support::Unit> check_macro_instances(scope::Scope& scope, Trees& trees, std::string_view module);

}  // namespace vlog_refactor::ports
