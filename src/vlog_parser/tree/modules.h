#pragma once

// Module declarations found in a syntax tree. Interfaces and macromodules
// are modules here.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_parser/tree/ast.h"

namespace vlog_parser::ast {

// One module declaration; views into its tree and lives no longer.
struct ModuleDecl {
  const item::Module* module = nullptr;  // never null
  TextRange range;                       // the whole item, attributes included
};

// Appends every module declaration of `items`, nested ones included, in
// pre-order. Only the bodies of modules and packages are descended into.
void collect_modules(List<Item> items, std::vector<ModuleDecl>& out);

// The first module named `name` among `items` in the order of
// collect_modules, with the module item's range; when `name_at` is given and
// a module of that name has its name exactly there, that one. Views into the
// tree.
std::optional<std::pair<const item::Module*, TextRange>> find_module(
    List<Item> items, std::string_view name, std::optional<TextRange> name_at = std::nullopt);

}  // namespace vlog_parser::ast
