/*
 * Turns failures into readable text: both error types format themselves as line, column and
 * message, and Error visits the one it holds and prefixes its stage, as in "parse error: 3:7:
 * message".
 */
#include "vlog_parser/parser/error.h"

#include <fmt/format.h>

#include "support/overloaded.h"

namespace vlog_parser {

std::string lexer::LexError::display() const { return fmt::format("{}:{}: {}", line, column, message); }

std::string parser::ParseError::display() const { return fmt::format("{}:{}: {}", line, column, message); }

std::string Error::display() const {
  return std::visit(
      support::overloaded{
          [](const lexer::LexError& e) { return fmt::format("lex error: {}", e.display()); },
          [](const parser::ParseError& e) { return fmt::format("parse error: {}", e.display()); },
      },
      kind);
}

}  // namespace vlog_parser
