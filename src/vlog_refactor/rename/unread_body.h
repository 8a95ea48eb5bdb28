#pragma once

// A rename beside a body the parser does not read as one (a program's,
// scope/unread_bodies.h), or beside code on a directive's line that it
// does not read: what a name used there means is a guess.

#include <span>
#include <string_view>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// A refusal naming the first place where a source spells one of `names` as
// a whole word inside such a body or code: a use there may mean the renamed
// declaration or another, and a name the rename brings may take it. Of a
// local `located` (Scope::is_local), only its own file is read.
scope::Refusable<support::Unit> refuse_unread_body(scope::Scope& scope, const scope::Located& located,
                                                   std::span<const std::string_view> names);

}  // namespace vlog_refactor::rename
