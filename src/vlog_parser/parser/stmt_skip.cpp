// Skipping one action statement of a concurrent assertion, which is kept as
// written: only where the statement ends matters.

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

bool at_any_kw(const Parser& p, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (p.at_kw(w)) return true;
  }
  return false;
}

// Skips a bracketed group; "'{" opens like "{".
bool skip_group(Parser& p) {
  for (auto [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}, std::pair{'{', '}'}}) {
    if (p.at_sym(std::string_view(&open, 1)) || (open == '{' && p.at_sym("'{"))) {
      p.bump();
      p.skip_balanced(open, close);
      return true;
    }
  }
  return false;
}

// After the keyword that closed the outermost block: its label, then either
// an `else` whose branch is skipped too (true) or the end of the statement.
bool after_block(Parser& p) {
  if (p.eat_sym(":")) p.expect_name();
  return p.eat_kw("else");
}

}  // namespace

void skip_action_stmt(Parser& p) {
  // A macro use read as a statement reads it: its ";" is optional, so an
  // action written "else `ERR(name)" ends there and the next item follows.
  if (at_macro_stmt(p)) {
    parse_macro_call(p);
    return;
  }
  std::uint32_t open_blocks = 0;
  while (true) {
    if (p.at_eof()) p.fail("expected `;`");
    if (skip_group(p)) continue;
    if (open_blocks == 0 && p.eat_sym(";")) return;
    if ((p.at_kw("wait") || p.at_kw("disable")) && Parser::is_kw(p.nth(1), "fork")) {
      p.bump();
      p.bump();
      continue;
    }
    if (at_any_kw(p, {"begin", "fork", "case", "casex", "casez", "randcase"})) {
      p.bump();
      ++open_blocks;
      continue;
    }
    if (at_any_kw(p, {"end", "join", "join_any", "join_none", "endcase"})) {
      if (open_blocks == 0) p.fail("expected `;`");
      p.bump();
      if (--open_blocks == 0 && !after_block(p)) return;
      continue;
    }
    p.bump();
  }
}

}  // namespace vlog_parser::parser
