#pragma once

// Declarations shared by items and statements: net and variable declarations
// with their declarators, type definitions, parameters, body port
// declarations and package import paths.

#include <optional>
#include <string_view>
#include <variant>

#include "vlog_parser/tree/ast_type.h"

namespace vlog_parser::ast {

// One declared name.
struct Declarator {
  Meta meta;
  std::string_view name;
  TextRange name_range;
  List<Dim> dims;              // unpacked dimensions
  const Expr* init = nullptr;  // optional initialiser; a Type expression in type-valued lists
  TextRange range;             // name through dimensions or initialiser, the comma excluded
  bool comma = false;
};

// A net or variable declaration; the enclosing item or statement has the range.
struct DataDecl {
  List<std::string_view> qualifiers;
  List<ListDirective> qualifier_directives;  // among and after them; index: qualifiers before
  OptionalText net_type;                     // the last net keyword written
  const Expr* delay = nullptr;               // optional; only after a net keyword
  DataType data_type;                        // empty for an implicit type
  List<Declarator> declarators;              // at least one
};

namespace typedef_kind {
struct Type {
  DataType type;  // possibly empty (`typedef name;`)
};
struct Enum {
  EnumType type;
};
struct Struct {
  StructType type;  // struct and union alike
};
struct ForwardClass {};
}  // namespace typedef_kind

using TypedefKind =
    std::variant<typedef_kind::Type, typedef_kind::Enum, typedef_kind::Struct, typedef_kind::ForwardClass>;

// `typedef ... name [dims];`
struct Typedef {
  TypedefKind kind;
  std::string_view name;
  TextRange name_range;
  List<Dim> dims;  // unpacked dimensions; empty for a forward class
};

// One entry of a parameter port list `#( ... )`.
struct ParamPort {
  Meta meta;
  OptionalText keyword;  // "parameter" or "localparam" as written
  bool type_param = false;
  DataType data_type;  // empty for type parameters and when none is written
  std::string_view name;
  TextRange name_range;
  List<Dim> dims;                       // unpacked; always empty for type parameters
  const Expr* default_value = nullptr;  // optional; a Type expression for type parameters
  TextRange range;                      // first token through last, comma and comments excluded
  bool comma = false;
};

// `parameter` or `localparam` declaration in a body (without its ";").
struct ParamDecl {
  std::string_view keyword;
  bool type_param = false;
  DataType data_type;  // empty for `parameter type` and when none is written
  List<Declarator> declarators;
};

// `input`, `output` or `inout` declaration in a body.
struct PortDecl {
  std::string_view direction;
  OptionalText net_type;  // a net keyword or `var`
  DataType data_type;     // possibly empty
  List<Declarator> declarators;
};

// One `package::item` pair; either name may be "*" with the range of its token.
struct ImportPath {
  Name package;
  Name item;
};

static_assert(std::is_trivially_destructible_v<Declarator>);
static_assert(std::is_trivially_destructible_v<Typedef>);
static_assert(std::is_trivially_destructible_v<ParamPort>);

}  // namespace vlog_parser::ast
