#pragma once

// Parse failures and tolerant-parse problems: values that own their messages
// and hold no view into the text.

#include <cstdint>
#include <string>

#include "vlog_parser/lexer/span.h"

namespace vlog_parser::parser {

// The error of every parsing operation: the message already ends with
// "(found ...)"; line and byte column are those of the token where reading stopped.
struct ParseError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  std::string display() const;  // "{line}:{column}: {message}"
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// One problem found by tolerant parsing. Line and column come from the error,
// never from `range`.
struct ParseDiagnostic {
  std::string message;
  span::TextRange range;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  friend bool operator==(const ParseDiagnostic&, const ParseDiagnostic&) = default;
};

}  // namespace vlog_parser::parser
