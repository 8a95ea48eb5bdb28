#pragma once

// Parts of the SystemVerilog items that need no other item: formal arguments
// of functions, tasks and lets, the DPI linkage of imports and exports,
// export declarations and the items of clocking blocks.

#include <optional>
#include <string_view>
#include <variant>

#include "vlog_parser/tree/ast_decl.h"

namespace vlog_parser::ast {

// One formal argument; it records only what is written for it and inherits
// nothing from the argument before it.
struct TfArg {
  Meta meta;
  OptionalText direction;  // input, output, inout, ref or "const ref"
  DataType data_type;      // empty when none is written
  std::string_view name;
  TextRange name_range;
  List<Dim> dims;                       // unpacked dimensions after the name
  const Expr* default_value = nullptr;  // optional: the value after "="
  TextRange range;                      // first token through last, the comma excluded
};

// The DPI part of an imported function or task.
struct DpiImport {
  std::string_view linkage;    // the linkage string as written, quotes included
  OptionalText property;       // "pure" or "context"
  std::optional<Name> c_name;  // the C name written before "="
};

namespace export_kind {
struct Dpi {
  std::string_view linkage;  // the linkage string as written, quotes included
  std::string_view kind;     // "function" or "task"
  Name name;
  std::optional<Name> c_name;
};
struct Package {
  List<ImportPath> paths;  // at least one; "*" may stand for the package
};
}  // namespace export_kind

using Export = std::variant<export_kind::Dpi, export_kind::Package>;

namespace clocking_item {
struct Signals {
  std::string_view direction;  // input, output or inout
  OptionalText skew;           // an edge keyword, or "#" and one delay token
  List<Name> names;            // at least one
};
struct Default {
  OptionalText input;  // at least one of the two is present
  OptionalText output;
};
}  // namespace clocking_item

using ClockingItemKind = std::variant<clocking_item::Signals, clocking_item::Default>;

// One item of a clocking block.
struct ClockingItem {
  Meta meta;
  ClockingItemKind kind;
  TextRange range;  // first token through the last before the ";"
};

static_assert(std::is_trivially_destructible_v<TfArg>);
static_assert(std::is_trivially_destructible_v<Export>);
static_assert(std::is_trivially_destructible_v<ClockingItem>);

}  // namespace vlog_parser::ast
