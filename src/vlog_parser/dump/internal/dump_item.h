#pragma once

// Text dumps of the design items built by the item readers (modules,
// instantiations, continuous assignments, generate constructs, gates,
// modports, bind directives, genvars, defparams and time units), in the line
// format of dump.h.

#include <string>

#include "vlog_parser/tree/ast.h"

namespace vlog_parser::dump {

// Appends at `depth` the payload lines of the kinds listed above; nothing for
// other kinds. Nested items are written with dump::item.
void design_item_payload(std::string& out, const ast::ItemKind& kind, int depth);

}  // namespace vlog_parser::dump
