#pragma once

// Module declarations found in a syntax tree.

#include <optional>
#include <string_view>
#include <utility>

#include "vlog_parser/tree/ast.h"

namespace vlog_parser::ast {

// The first module named `name` among `items`, depth first through the
// bodies of modules and packages (not generate blocks or classes), with the
// module item's range. Views into the tree.
std::optional<std::pair<const item::Module*, TextRange>> find_module(List<Item> items, std::string_view name);

}  // namespace vlog_parser::ast
