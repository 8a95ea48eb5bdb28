#pragma once

// Text dumps of the SystemVerilog items (packages, exports, functions,
// tasks, lets, classes and clocking blocks), in the line format of dump.h.

#include <string>

#include "vlog_parser/tree/ast.h"

namespace vlog_parser::dump {

// Appends at `depth` the payload lines of the kinds listed above; nothing for
// other kinds. Nested items are written with dump::item.
void sv_item_payload(std::string& out, const ast::ItemKind& kind, int depth);

}  // namespace vlog_parser::dump
