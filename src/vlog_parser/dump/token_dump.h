#pragma once

// The lexer's test and tool output: an owned string, read from the token list
// alone, on any thread.

#include <string>

#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::token {

// Deterministic text form of a token list: one line per token (kind, byte
// range, line:column, "blank" when a blank line precedes it, quoted text),
// each attached comment on an indented line below it.
std::string dump_tokens(const lexer::TokenList& tokens);

}  // namespace vlog_parser::token
