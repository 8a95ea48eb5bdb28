#pragma once

// The texts tarvek cannot read that the design compiles, wherever they stand.
// A macro or header it does not hold may write anything where it is pasted:
// a hierarchical path that reaches any instance from any module, or an
// instance of any module. So whether one may write an edited name does not
// depend on where its invoking module stands in the instance tree, only on
// whether the design compiles the invocation at all.

#include <vector>

#include "vlog_refactor/check/unread.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// The invocations of macros and includes of headers tarvek did not find
// (Unread::missing_at) in the scope's sources and in the headers outside the
// project, less those in an arm that the project's defines leave out of the
// compile (scope::Arms): an arm they cannot decide counts, and with
// `every_arm` every arm does. In source order,
// each text's by offset, then the outside headers', whose places count on
// from the sources. Only the texts whose letters name a missing macro or
// header are lexed; which texts those are is kept in the scope's cache for
// the project as it stands, and what each source's letters name for its text.
std::vector<Missing> compiled_unread(scope::Scope& scope, Unread& unread, bool every_arm = false);

}  // namespace vlog_refactor::check
