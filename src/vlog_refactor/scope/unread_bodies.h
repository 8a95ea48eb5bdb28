#pragma once

// Bodies the parser does not read as bodies: a program's items are read as
// if they stood in the compilation unit, so what a name used there means,
// beside what the program imports or pastes, is not what the analysis says.

#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/edit.h"

namespace vlog_refactor::scope {

// The stretches of a file's `tokens` from each `program` keyword to the end
// of its `endprogram` (to the file's end where none follows), in text order.
std::vector<TextRange> unread_bodies(const vlog_parser::lexer::TokenList& tokens);

}  // namespace vlog_refactor::scope
