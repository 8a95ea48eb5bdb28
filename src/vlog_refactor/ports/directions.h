#pragma once

// Which way the ports of a module point, read from its header and, for a
// non-ANSI header, its body declarations: what the port operations need to
// tell whether a connection reads or drives the signal it names.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

enum class Direction : std::uint8_t {
  Absent,  // the module declares no such port
  Input,
  Output,
  Inout,
  Ref,
  Unknown,  // the module or the port's direction cannot be read (an interface port, say)
};

// Whether a port of this direction may drive what it is connected to: every
// direction but input, and any the module does not let tarvek read.
inline bool may_drive(Direction d) { return d != Direction::Absent && d != Direction::Input; }

// The direction a declaration's direction word writes (`input`, `output`,
// `inout`, `ref`); `const ref` only reads, so it is Input. Unknown for any
// other word.
Direction direction_word(std::string_view word);

// The direction of port `port` of `decl`. An ANSI port that writes no
// direction takes the one before it (the first, inout).
Direction direction_in(const vlog_parser::ast::item::Module& decl, std::string_view port);

// The module `name` as the scope declares it, once, with its parse in
// `trees`; none when the scope declares no module of that name or several.
const vlog_parser::ast::item::Module* declared_module(scope::Scope& scope, Trees& trees,
                                                      std::string_view name);

// The direction of the port that `module` declares under `port`, or at
// position `index` of its header when `port` is empty; Unknown when the scope
// does not declare the module exactly once.
Direction port_direction(scope::Scope& scope, Trees& trees, std::string_view module, std::string_view port,
                         std::optional<std::size_t> index = std::nullopt);

}  // namespace vlog_refactor::ports
