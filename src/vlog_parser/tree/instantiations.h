#pragma once

// The module instantiations of a syntax tree, as the design hierarchy sees
// them: a module "calls" every module it instantiates.

#include <optional>
#include <vector>

#include "vlog_parser/tree/ast.h"
#include "vlog_parser/tree/modules.h"

namespace vlog_parser::ast {

// One instantiation and the innermost module declaration around it.
struct EnclosedInstantiation {
  const Instantiation* instantiation = nullptr;  // never null
  std::optional<ModuleDecl> decl;                // none when no walked declaration encloses it
};

// Appends every instantiation of `items` (those carried by bind directives
// too) in text order. Descends into modules, packages and every generate
// construct (blocks, each branch of an if ladder, loop bodies, case items);
// class bodies, functions and tasks are not walked. Views into the tree.
void collect_instantiations(List<Item> items, std::vector<const Instantiation*>& out);

// The same walk, each instantiation with its enclosing declaration:
// `enclosing` for those that no declaration inside `items` holds.
void collect_instantiations(List<Item> items, std::optional<ModuleDecl> enclosing,
                            std::vector<EnclosedInstantiation>& out);

// One macro invocation standing as an item where the walk above finds
// instantiations (a macro may write instances there), with the innermost
// module declaration around it.
struct EnclosedMacroCall {
  const item::MacroCall* call = nullptr;  // never null
  std::optional<ModuleDecl> decl;         // none when no walked declaration encloses it
};

// The macro invocations standing as items that the same walk visits, in
// text order; `enclosing` for those that no declaration inside `items` holds.
void collect_item_macro_calls(List<Item> items, std::optional<ModuleDecl> enclosing,
                              std::vector<EnclosedMacroCall>& out);

}  // namespace vlog_parser::ast
