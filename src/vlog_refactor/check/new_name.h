#pragma once

// The check every refactoring makes of a name it is asked to write into a
// design, before it reads any file of the project.

#include <string_view>

#include "support/result.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// Success when `name` is one identifier token that no standard reserves;
// otherwise the sentence that says why not: it is empty, a reserved word
// (of IEEE 1800-2017 or 1364-2005, also those the lexer reads as identifiers),
// or not exactly one identifier (blanks around it, a macro use, a number).
scope::Refusable<support::Unit> check_new_name(std::string_view name);

}  // namespace vlog_refactor::check
