#pragma once

// Data types as written, with their dimensions. Nothing here is resolved.

#include <cassert>
#include <optional>
#include <string_view>
#include <variant>

#include "vlog_parser/tree/ast_expr.h"

namespace vlog_parser::ast {

namespace dim {
struct Bounds {
  const Expr* first;
  const Expr* second; /* optional */
};
struct Unsized {};   // []
struct Wildcard {};  // [*]
}  // namespace dim

using DimKind = std::variant<dim::Bounds, dim::Unsized, dim::Wildcard>;

// One bracketed dimension, from "[" to "]".
struct Dim {
  DimKind kind;
  TextRange range;
};

// One enumeration member.
struct EnumMember {
  Meta meta;
  std::string_view name;
  TextRange name_range;
  const Expr* value = nullptr;  // optional: the expression after "="
  TextRange range;
  bool comma = false;
};

// `enum [base] { ... }`.
struct EnumType {
  const DataType* base = nullptr;  // optional
  List<EnumMember> members;
  List<ListDirective> directives;
  List<Comment> end_comments;
};

// `signed` or `unsigned` as written, or absent, in one byte; it reads like
// an optional text. Only these two keywords can be stored (a data type was
// 16 bytes larger with an optional text here).
class Signing {
 public:
  Signing() = default;
  Signing(std::string_view keyword) : value_(keyword == "signed" ? kSigned : kUnsigned) {
    assert(keyword == "signed" || keyword == "unsigned");
  }

  bool has_value() const { return value_ != kAbsent; }
  explicit operator bool() const { return has_value(); }
  std::string_view operator*() const { return value_ == kSigned ? "signed" : "unsigned"; }

 private:
  enum Value : std::uint8_t { kAbsent, kSigned, kUnsigned };
  Value value_ = kAbsent;
};

struct StructMember;  // below DataType, which it holds
struct Declarator;    // ast_decl.h

// `struct` or `union` with its members.
struct StructType {
  std::string_view keyword;  // "struct" or "union"
  bool packed = false;
  Signing signing;
  List<StructMember> members;
  List<Comment> end_comments;
};

// A named type's parameter value list, "#( ... )" kept verbatim.
struct TypeParams {
  RawText params;
};

using TypeExtra = std::variant<TypeParams, EnumType, StructType>;

// A data type as written. Empty when no part of it was written. `signing`
// stands beside `virtual_interface` so that the two share one word.
struct DataType {
  std::optional<bool> virtual_interface;  // absent without `virtual`; true after `virtual interface`
  Signing signing;
  std::string_view name;             // keyword or "pkg::name" path; empty when none
  List<Dim> dims;                    // packed dimensions
  const TypeExtra* extra = nullptr;  // optional

  bool empty() const {
    return !virtual_interface && name.empty() && !signing && dims.empty() && extra == nullptr;
  }
};

// One member of a structure or union: a type and the names it declares.
struct StructMember {
  Meta meta;  // leading comments and the trailing comment after its ";"
  DataType data_type;
  List<Declarator> declarators;
  TextRange range;  // first token through the ";"
};

static_assert(std::is_trivially_destructible_v<DataType>);
static_assert(std::is_trivially_destructible_v<StructMember>);
static_assert(std::is_trivially_destructible_v<TypeExtra>);
static_assert(std::is_trivially_destructible_v<Dim>);

}  // namespace vlog_parser::ast
