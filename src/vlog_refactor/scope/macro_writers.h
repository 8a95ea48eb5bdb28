#pragma once

// The macros that may write a name where they are invoked. A macro whose
// definition tarvek reads and that spells a module's name (`define LEAF_T
// leaf`, or a whole instance of it) writes an instance of that module
// wherever it is invoked as an item, so the instance tree must count the
// invocation as one.

#include <span>
#include <string>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

// The names, without backticks, of the macros whose definition in the
// scope's index or among its predefined macros spells one of `names` as a
// word (in its body or a parameter's default), and of those whose
// definition spells one of these in turn; each once, sorted. Names that
// are not words (escaped identifiers) are looked for as written.
std::vector<std::string> macros_writing(Scope& scope, std::span<const std::string> names);

}  // namespace vlog_refactor::scope
