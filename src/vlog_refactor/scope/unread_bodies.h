#pragma once

// Bodies the parser does not read as bodies: a program's items are read as
// if they stood in the compilation unit, so what a name used there means,
// beside what the program imports or pastes, is not what the analysis says.
// Nor does it read code a directive's line holds past what it can read of
// the directive.

#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/edit.h"

namespace vlog_refactor::scope {

// The stretches of a file's `tokens` from each `program` keyword to the end
// of its `endprogram` (to the file's end where none follows), in text order.
std::vector<TextRange> unread_bodies(const vlog_parser::lexer::TokenList& tokens);

// The code a directive's token holds past the directive's own syntax: the
// lexer ends a directive before code that follows it on its line, but not
// where its arguments are not written as their syntax asks (an `include`
// whose file a macro names, say), so that code is not read as the design's.
// From the end of the arguments (of the word, where they cannot be read) to
// the token's end, for each such token with more than blanks there.
std::vector<TextRange> unread_directive_code(const vlog_parser::lexer::TokenList& tokens);

// The stretches of a file's `tokens` inside the bodies of its modules,
// interfaces, programs, checkers and primitives (from the keyword to the end
// of its closing one), outermost only, in text order: what is declared there
// is that element's alone, unlike a package's or the compilation unit's.
std::vector<TextRange> design_element_bodies(const vlog_parser::lexer::TokenList& tokens);

}  // namespace vlog_refactor::scope
