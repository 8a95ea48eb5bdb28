#pragma once

// Uses of a port that no reference to it records: the connections inside its
// module that bind it without writing its name (`.name`, and `.*` towards a
// module that has a port of that name), and the bind directives that put an
// instance into its module and connect the port there.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// A place in the scope: a source and a byte offset in its text.
struct Place {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;
};

// The starts of the connections of instances inside `decl` that bind `port`
// without spelling it: `.port`, and `.*` where the instantiated module has,
// or may have, a port of that name. In text order.
std::vector<std::uint32_t> implicit_uses(scope::Scope& scope, Trees& trees,
                                         const vlog_parser::ast::item::Module& decl, std::string_view port);

// The bind directives of the scope that bind into `module` (by its name, or
// by an instance path whose last name is an instance of it) and whose
// instantiation names `port`: the start of each, in source and text order.
std::vector<Place> bind_uses(scope::Scope& scope, Trees& trees, std::string_view module,
                             std::string_view port);

}  // namespace vlog_refactor::ports
