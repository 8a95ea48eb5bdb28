#pragma once

// Where the definition of a macro tarvek did not find may be: a header that
// the file invoking the macro includes, directly or through the headers it
// includes, and that tarvek did not find either. A header some other file
// includes is no answer: the invocation does not see what it defines.

#include <cstdint>
#include <optional>

#include "vlog_refactor/check/unread.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// The first include directive of `file` (a source, or a file outside the
// project numbered on from the sources), in text order, then of each file
// it pastes, in the order Scope::pasted_into reaches them, that names a
// header tarvek did not find, in the arms the design may compile; with its
// file and line. None when every header they name is found, or is named
// through a macro.
std::optional<Missing> missing_include(scope::Scope& scope, Unread& unread, std::uint32_t file);

}  // namespace vlog_refactor::check
