// Constraints and covergroups, kept exactly as written: only their end is
// found.

#include "vlog_parser/parser/internal/sv_item_readers.h"

namespace vlog_parser::parser {

ast::RawText parse_constraint(Parser& p) {
  std::uint32_t start = p.cur().start;
  std::uint32_t column = p.column_of(p.cur());
  take_member_prefix(p);
  p.expect_kw("constraint");
  p.expect_name();
  if (!p.eat_sym(";")) {
    p.expect_sym("{");
    p.skip_balanced('{', '}');
    p.eat_sym(";");
  }
  return p.verbatim_since(start, column);
}

ast::RawText parse_covergroup(Parser& p) {
  std::uint32_t start = p.cur().start;
  std::uint32_t column = p.column_of(p.cur());
  take_member_prefix(p);
  p.expect_kw("covergroup");
  // Inner brackets are not counted: the first `endgroup` ends the group.
  while (!p.at_kw("endgroup") && !p.at_eof()) p.bump();
  p.expect_closer("endgroup");
  if (p.eat_sym(":")) p.expect_name();
  p.eat_sym(";");
  return p.verbatim_since(start, column);
}

}  // namespace vlog_parser::parser
