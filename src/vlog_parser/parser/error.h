#pragma once

// The failure of a strict parse, as a value that owns its message.

#include <string>
#include <variant>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse_error.h"

namespace vlog_parser {

// The error of strict parsing: the text could not be tokenized, or the first
// syntax error. Displayed "lex error: ..." or "parse error: ...".
struct Error {
  std::variant<lexer::LexError, parser::ParseError> kind;

  bool is_lex() const { return kind.index() == 0; }
  std::string display() const;
};

}  // namespace vlog_parser
