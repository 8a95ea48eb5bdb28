#pragma once

// The macros that write a `define or `undef where they are invoked
// (`define DEF_WIDE `define WIDE), and what each writes there.

#include <span>

#include "vlog_parser/lexer/defines.h"
#include "vlog_refactor/scope/arms.h"
#include "vlog_refactor/scope/joined_macros.h"

namespace vlog_refactor::scope {

// Of `definitions` (the definitions and undefinitions of the project's
// macros), the macros whose code holds `define, `undef or `undefineall, or
// invokes such a macro, each with what invoking it writes. What a macro
// writes is named only when every definition of it writes the same plain
// defines and undefs: a name taken from a parameter or pasted, a conditional
// or other directive beside them, a macro defined to write directives in
// turn, a directive compilers read differently (between the quotes it
// writes), or definitions that disagree, and it may write anything. A name
// built by pasting invokes what `joined` reads it may join into: it writes
// what they all write, or anything where they differ.
Writers writers_among(std::span<const vlog_parser::defines::Define* const> definitions, JoinedMacros& joined);

// Whether the code of `d` writes a directive that compilers read
// differently (between the quotes it writes), for a message.
bool writes_disputed(const vlog_parser::defines::Define& d);

}  // namespace vlog_refactor::scope
