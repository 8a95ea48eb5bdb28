/*
 * Gives each token kind a printable name equal to its enumerator, and answers the reserved-word
 * questions through keyword_set.h, where a word counts as reserved when its number is not
 * kNotKeyword.
 */
#include "vlog_parser/lexer/token.h"

#include "vlog_parser/lexer/keyword_set.h"

namespace vlog_parser::token {

std::string_view kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident:
      return "Ident";
    case TokenKind::SystemIdent:
      return "SystemIdent";
    case TokenKind::Keyword:
      return "Keyword";
    case TokenKind::Number:
      return "Number";
    case TokenKind::StringLit:
      return "StringLit";
    case TokenKind::Directive:
      return "Directive";
    case TokenKind::Attribute:
      return "Attribute";
    case TokenKind::Symbol:
      return "Symbol";
    case TokenKind::Eof:
      return "Eof";
    case TokenKind::LineComment:
      return "LineComment";
    case TokenKind::BlockComment:
      return "BlockComment";
  }
  // Reached only with a value that is no enumerator; the switch has no default, so a compiler can
  // warn when a new kind lacks its case.
  return "?";
}

bool is_keyword(std::string_view word) { return keyword_number(word) != kNotKeyword; }

std::span<const std::string_view> keywords() { return kKeywords; }

}  // namespace vlog_parser::token
