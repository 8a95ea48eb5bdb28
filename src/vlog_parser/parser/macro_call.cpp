// A macro use standing as an item or a statement.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

MacroCallText parse_macro_call(Parser& p) {
  const token::Token& use = p.cur();
  MacroCallText call;
  // The lexer attaches an argument list written directly after the name; one
  // that follows a blank on the same line is read here.
  if (use.is_macro() && !use.has_macro_args() && Parser::is_sym(p.nth(1), "(") &&
      !p.line_ends_between(use.start, p.nth(1).start)) {
    std::uint32_t start = use.start;
    std::uint32_t column = p.column_of(use);
    p.bump();
    p.bump();
    p.skip_balanced('(', ')');
    call.text = p.verbatim_since(start, column);
  } else {
    call.text = p.take_raw_text();
  }
  call.semicolon = p.eat_sym(";");
  return call;
}

bool at_macro_stmt(const Parser& p) {
  const token::Token& t = p.cur();
  const bool own_args = t.is_macro() && !t.has_macro_args() && Parser::is_sym(p.nth(1), "(") &&
                        !p.line_ends_between(t.start, p.nth(1).start);
  return own_args || p.at_macro_item();
}

}  // namespace vlog_parser::parser
