#pragma once

// The macro invocations whose definition a text compiled before them may
// change. A header tarvek cannot find, or a macro it cannot read, may
// `define or `undef any macro; a macro whose code writes `define or `undef
// gives the macros it names a definition no directive of the project holds.
// Where such a text may be compiled before an invocation (in the order of
// the build's file list; anywhere, where no order is known), the macro
// invoked there may be another than every definition tarvek reads: the
// invocation is as unread as one of a macro tarvek did not find.

#include <span>
#include <vector>

#include "vlog_refactor/check/unread.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// The invocations, in the scope's sources and the headers outside the
// project, that a text of `unread` (texts tarvek did not find, which may
// define anything) or an invocation of a macro that writes directives may
// redefine, each with the first such text before it (Missing::redefined_by);
// in the arms the design may compile (in every arm, with `every_arm`). In
// file order, each file's by offset. An invocation stays read where every
// macro it invokes is defined above it in its own text, after that text,
// in a stretch compiled whenever it is, by a definition that invokes no
// macro, with no include, invocation or `undef of it between them.
std::vector<Missing> redefined_invocations(scope::Scope& scope, std::span<const Missing> unread,
                                           bool every_arm);

}  // namespace vlog_refactor::check
