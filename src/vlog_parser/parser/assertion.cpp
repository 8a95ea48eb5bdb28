// Concurrent assertions, kept as written.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

bool at_concurrent_assertion(const Parser& p) {
  // A label takes two tokens, the name and the colon, so the verb is then at index 2. This only
  // looks ahead and consumes nothing.
  std::size_t k = p.cur().kind == TokenKind::Ident && Parser::is_sym(p.nth(1), ":") ? 2 : 0;
  const token::Token& verb = p.nth(k);
  bool is_verb = Parser::is_kw(verb, "assert") || Parser::is_kw(verb, "assume") ||
                 Parser::is_kw(verb, "cover") || (verb.kind == TokenKind::Ident && verb.text == "restrict");
  return is_verb && Parser::is_kw(p.nth(k + 1), "property");
}

ast::RawText parse_concurrent_assertion(Parser& p) {
  std::uint32_t start = p.cur().start;
  std::uint32_t column = p.column_of(p.cur());
  if (p.cur().kind == TokenKind::Ident && Parser::is_sym(p.nth(1), ":")) {
    p.bump();
    p.bump();
  }
  // Not checked here: the caller must have seen at_concurrent_assertion succeed.
  p.bump();  // the verb
  p.expect_kw("property");
  p.expect_sym("(");
  p.skip_balanced('(', ')');
  // An `else` right after the property means there is no pass action; otherwise one action is
  // skipped first, and an `else` with a second may follow.
  if (p.eat_kw("else")) {
    skip_action_stmt(p);
  } else {
    skip_action_stmt(p);
    if (p.eat_kw("else")) skip_action_stmt(p);
  }
  return p.verbatim_since(start, column);
}

}  // namespace vlog_parser::parser
