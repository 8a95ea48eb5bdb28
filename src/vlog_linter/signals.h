#pragma once

// The signal table of one file: every net and variable declared in a module
// body with its drivers and reads, and the names and modules that code the
// linter cannot follow (macros, directives, included files, `.*`
// connections, unparsed text) may touch. Built from the syntax tree (the
// declarations and writes) and the semantic model (the reads), joined by
// byte offsets. Names view into the linted text, which must outlive the table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_semantic/semantics.h"

namespace vlog_linter::signals {

using vlog_parser::span::TextRange;
using vlog_semantic::model::SymbolId;

enum class DriverKind : std::uint8_t {
  Continuous,            // continuous assignment
  Always,                // assignment in any always block
  Initial,               // assignment in an initial or final block
  Subroutine,            // assignment in a function or task body
  Initializer,           // initial value of the declaration
  EventTrigger,          // target of `->`
  Force,                 // procedural `force`
  ProceduralContinuous,  // procedural `assign`, `deassign` or `release`
};

// One write of a signal.
struct Driver {
  std::uint32_t process = 0;  // start of the item (or declarator) the write belongs to
  DriverKind kind = DriverKind::Continuous;
  bool whole = true;         // false through a bit or part select or a member
  bool in_generate = false;  // inside a generate region, if, for or case
};

struct Usage {
  std::vector<Driver> drivers;  // in scan order
  std::size_t reads = 0;        // references that are neither writes nor inside a connection range
  bool in_connection = false;   // some reference lies inside a connection range
};

// The usage of a symbol that has no entry.
inline const Usage EMPTY{};

// One declarator of a data declaration in a module body.
struct Decl {
  std::string_view name;
  std::optional<SymbolId> symbol;  // the semantic symbol named at the same offset
  TextRange range;                 // the name
  std::size_t module = 0;          // index into `Signals::modules`
  bool is_net = false;             // declared with a net keyword
  bool has_initializer = false;
};

struct ModuleInfo {
  bool opaque = false;  // holds an include directive or a `.*` connection
};

struct Signals {
  std::vector<Decl> decls;  // in scan order
  std::unordered_map<SymbolId, Usage, vlog_semantic::SymbolIdHash> usages;
  std::unordered_set<std::string_view> implicit_connections;  // port names of `.name` connections
  std::vector<ModuleInfo> modules;                            // one per scanned module, in file order
  // Start offsets of every identifier token and every word of a directive,
  // attribute or macro use, by text, in token order.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> occurrences;
  std::unordered_set<std::string_view> opaque_names;  // names unmodelled code may use
  std::unordered_set<std::uint32_t> declared_at;      // name start of every semantic symbol
  std::vector<std::uint32_t> conditionals;            // starts of ifdef, ifndef, elsif, else, endif, in order

  // The declaration has a symbol, its name is not opaque and its module is
  // not opaque (a module index past the list counts as not opaque).
  bool judgeable(const Decl& decl) const;

  // The usage of `symbol`, or EMPTY when it has none.
  const Usage& usage(SymbolId symbol) const;
};

// Builds the table of a parsed file. `tokens` and `tree` come from `text`,
// `semantics` is the model of the same tree.
Signals build(const vlog_parser::ast::SourceFile& tree, std::span<const vlog_parser::token::Token> tokens,
              const vlog_semantic::Semantics& semantics);

// A name marked as intentionally unused: it begins with `_` or contains
// "unused" in any ASCII letter case. False for the empty name.
bool intentionally_unused(std::string_view name);

// Sorts `ranges` by start, then end, and replaces them by their union;
// touching ranges merge. The result is sorted and disjoint.
void merge(std::vector<TextRange>& ranges);

// True when some range of the sorted, disjoint `ranges` holds `offset`
// (start <= offset < end).
bool contains(std::span<const TextRange> ranges, std::uint32_t offset);

// One identifier an assignment target writes.
struct Target {
  const vlog_parser::ast::Expr* ident;  // an identifier expression
  bool whole;
};

// Appends to `out` the identifiers that assigning to `expr` writes: an
// identifier itself; the base of a bit select, part select or member (not
// whole); through parentheses and casts; every element of a concatenation or
// streaming concatenation. Other expressions write nothing known.
void lvalue_targets(const vlog_parser::ast::Expr* expr, bool whole, std::vector<Target>& out);

// The operand of `x++`, `x--`, `++x` or `--x`; nullptr for anything else.
const vlog_parser::ast::Expr* increment_target(const vlog_parser::ast::Expr* expr);

}  // namespace vlog_linter::signals
