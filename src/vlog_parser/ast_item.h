/*
 * Defines the item node of the syntax tree: a variant with one alternative per kind of design
 * item, wrapped with the comments, attributes and source range common to all kinds. The
 * alternatives are plain data that refer to expressions, statements and lists by pointer, so an
 * item is valid only while the memory behind them lives. A kind without fields still records its
 * position and comments through `Item`.
 */
#pragma once

// Design items: thirty-three kinds in their declared order. Kinds marked
// PLACEHOLDER get their fields with the design-item readers.

#include <string_view>
#include <variant>

#include "vlog_parser/ast_stmt.h"

namespace vlog_parser::ast {

struct Item;

namespace item {

struct Module {};   // PLACEHOLDER
struct Package {};  // PLACEHOLDER
struct Directive {
  RawText text;
};
struct MacroCall {
  RawText text;
  bool semicolon;
};
struct ElabTask {
  const Expr* call;
};
struct Import {
  List<ImportPath> paths;
};
struct Export {};  // PLACEHOLDER
struct TimeUnit {
  std::string_view text;
};
struct Typedef {
  // The `ast::` is required: inside this struct a plain `Typedef` would name the struct itself.
  // The same holds for the other `decl` wrappers below.
  ast::Typedef decl;
};
struct ParamDecl {
  ast::ParamDecl decl;
};
struct DataDecl {
  ast::DataDecl decl;
};
struct PortDecl {
  ast::PortDecl decl;
};
struct ContAssign {};  // PLACEHOLDER
struct Always {
  std::string_view keyword;
  const Stmt* stmt;
};
struct Initial {
  const Stmt* stmt;
};
struct Final {
  const Stmt* stmt;
};
struct Instantiation {};      // PLACEHOLDER
struct GateInstantiation {};  // PLACEHOLDER
struct Bind {};               // PLACEHOLDER
struct Genvar {
  List<Name> names;
};
struct Generate {};  // PLACEHOLDER
struct GenIf {};     // PLACEHOLDER
struct GenFor {};    // PLACEHOLDER
struct GenCase {};   // PLACEHOLDER
struct Function {};  // PLACEHOLDER
struct Task {};      // PLACEHOLDER
struct LetDecl {};   // PLACEHOLDER
struct Class {};     // PLACEHOLDER
struct Modport {};   // PLACEHOLDER
struct Clocking {};  // PLACEHOLDER
struct Verbatim {
  RawText text;
};
struct DefparamPair {
  const Expr* target;
  const Expr* value;
};
struct Defparam {
  List<DefparamPair> pairs;
};
struct Unparsed {
  RawText text;
};

}  // namespace item

using ItemKind =
    std::variant<item::Module, item::Package, item::Directive, item::MacroCall, item::ElabTask, item::Import,
                 item::Export, item::TimeUnit, item::Typedef, item::ParamDecl, item::DataDecl, item::PortDecl,
                 item::ContAssign, item::Always, item::Initial, item::Final, item::Instantiation,
                 item::GateInstantiation, item::Bind, item::Genvar, item::Generate, item::GenIf, item::GenFor,
                 item::GenCase, item::Function, item::Task, item::LetDecl, item::Class, item::Modport,
                 item::Clocking, item::Verbatim, item::Defparam, item::Unparsed>;

struct Item {
  Meta meta;
  ItemKind kind;
  TextRange range;
};

static_assert(std::variant_size_v<ItemKind> == 33);
// The arena frees its blocks without running destructors, so a member that owns memory, such as a
// `std::string`, would leak. This check rejects it at compile time.
static_assert(std::is_trivially_destructible_v<Item>);

}  // namespace vlog_parser::ast
