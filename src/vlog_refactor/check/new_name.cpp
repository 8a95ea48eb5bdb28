/*
 * Vets a proposed name in steps, each with its own refusal: it must not be empty, then not
 * reserved, then lex as exactly one identifier.
 */
#include "vlog_refactor/check/new_name.h"

#include <fmt/format.h>

#include <string>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/reserved_words.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_refactor::check {

scope::Refusable<support::Unit> check_new_name(std::string_view name) {
  using vlog_parser::token::TokenKind;
  if (name.empty()) return support::fail(std::string("a new name cannot be empty."));
  if (vlog_parser::token::is_reserved_word(name))
    return support::fail(fmt::format("`{}` is a Verilog keyword.", name));
  const auto tokens = vlog_parser::lexer::tokenize(name);
  // The token list closes with Eof, so a lone identifier makes two tokens; `a b` makes more and
  // fails, and comparing the text with `name` refuses blanks around it.
  const bool one_identifier = tokens && tokens->size() == 2 && (*tokens)[0].kind == TokenKind::Ident &&
                              (*tokens)[0].text == name && (*tokens)[1].kind == TokenKind::Eof;
  if (!one_identifier || name.front() == '`') {
    return support::fail(fmt::format("`{}` is not a valid Verilog identifier.", name));
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::check
