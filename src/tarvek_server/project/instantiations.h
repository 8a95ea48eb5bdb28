#pragma once

// The module declarations of a syntax tree and the module instantiations
// inside them, as the design hierarchy sees them: a module "calls" every
// module it instantiates. Interfaces and macromodules are modules here.
// Lives beside the workspace because the index keeps the instantiation
// sites of every file it analyses (see sites.h).

#include <optional>
#include <vector>

#include "vlog_parser/tree/ast.h"

namespace tarvek_server::instantiations {

using vlog_parser::span::TextRange;

// One module declaration; borrows from its tree and lives no longer.
struct Decl {
  const vlog_parser::ast::item::Module* module = nullptr;  // never null
  TextRange range;                                         // the whole item, attributes included
};

// One instantiation and the innermost module declaration around it (none
// when no declaration inside the walked items encloses it).
struct Entry {
  const vlog_parser::ast::Instantiation* instantiation = nullptr;  // never null
  std::optional<Decl> decl;
};

// Appends every module declaration of `items`, nested ones included, in
// pre-order. Only modules and packages are descended into.
void collect(vlog_parser::ast::List<vlog_parser::ast::Item> items, std::vector<Decl>& out);

// Appends every instantiation of `items` (those carried by bind directives
// too) in text order, each with its enclosing declaration, `enclosing` when
// none inside `items` holds it. Descends into modules, packages and every
// generate construct; class bodies, functions and tasks are not walked.
void walk(vlog_parser::ast::List<vlog_parser::ast::Item> items, std::optional<Decl> enclosing,
          std::vector<Entry>& out);

}  // namespace tarvek_server::instantiations
