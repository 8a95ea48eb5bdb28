#pragma once

// The declarations a rename of a class method must carry along. A method
// overrides a same-named one of an ancestor class, implements a prototype of
// an interface class or a `pure virtual` one, and an `extern` prototype has
// its body outside the class, maybe in another file: renaming one alone
// leaves a program that builds and runs another method.

#include <string_view>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::rename {

// The other declarations that must take the new name with the located one
// when it is a class method: every same-named method of a class related to
// its class by `extends` or `implements`, at any depth, each tie found
// leading to the next, and the method's bodies written out of class
// (`function int C::m();`) in files whose analysis does not tie them to
// their class. Empty for anything else. A refusal, naming the declaration it
// cannot follow, when a related class is not found, is not read or is one
// of several of its name; when a related class already declares
// `new_name`; when the located declaration stands in a class tarvek does not
// read; and for an argument of a method that has such other declarations,
// whose arguments would keep their names.
scope::Refusable<std::vector<scope::Located>> tied_methods(scope::Scope& scope, const scope::Located& located,
                                                           std::string_view new_name);

}  // namespace vlog_refactor::rename
