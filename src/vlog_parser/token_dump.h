#pragma once

#include <string>

#include "vlog_parser/lexer.h"

namespace vlog_parser::token {

// Deterministic text form of a token list: one line per token (kind, byte
// range, line:column, "blank" when a blank line precedes it, quoted text),
// each attached comment on an indented line below it.
std::string dump_tokens(const lexer::TokenList& tokens);

// The text in double quotes with \n, \r, \t, \\ and \" escaped and other
// control bytes as \xNN.
std::string quoted(std::string_view text);

}  // namespace vlog_parser::token
