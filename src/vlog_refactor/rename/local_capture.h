#pragma once

// A rename beside a header pasted into a body that declares its own names:
// what the header declares at its top are locals there, which the file's
// analysis does not read, so that neither the occurrence search nor the
// meaning check sees a name they take.

#include <span>
#include <string_view>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// A refusal when a bare use among `occurrences` stands after such a header
// that declares `new_name` (after the rename it would name that local), or
// when `located` is declared at the top of such a header and a body pasting
// it already spells `new_name` (a use there would then name the renamed
// local, or the body would declare it twice).
scope::Refusable<support::Unit> refuse_pasted_local_capture(scope::Scope& scope,
                                                            const scope::Located& located,
                                                            const scope::Occurrences& occurrences,
                                                            std::string_view new_name);

// A refusal when `located` is declared at the top of a header pasted into a
// module's or an interface's body and a source writes its name after a `.`
// (`u.x`): a path through an instance may reach it there, which the index,
// reading the body without the header, does not follow.
scope::Refusable<support::Unit> refuse_pasted_member_path(scope::Scope& scope, const scope::Located& located);

// A refusal when a lookup of one of `names` met a declaration of a pasted
// header whose stretch the defines in force at the paste leave undecided,
// or a macro before the use that pastes a header tarvek cannot name:
// whether the name means what it found there is unknown either way.
scope::Refusable<support::Unit> refuse_undecided_paste(scope::Scope& scope,
                                                       std::span<const std::string_view> names);

}  // namespace vlog_refactor::rename
