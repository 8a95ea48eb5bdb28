// Continuous assignments with drive strengths and delays.

#include <array>

#include "vlog_parser/parser/internal/item_readers.h"

namespace vlog_parser::parser {

namespace {

constexpr std::array<std::string_view, 10> kStrengths = {
    "supply0", "supply1", "strong0", "strong1", "pull0", "pull1", "weak0", "weak1", "highz0", "highz1"};

bool is_strength(const Token& t) {
  // The text is compared only for keywords, so an identifier or string never counts as a strength.
  if (t.kind != TokenKind::Keyword) return false;
  return std::find(kStrengths.begin(), kStrengths.end(), t.text) != kStrengths.end();
}

// At "(" followed by a strength keyword.
ast::DriveStrength parse_drive_strength(Parser& p) {
  p.bump();
  ast::DriveStrength strength;
  // Taken unchecked because the caller has already tested this token; the second strength is
  // tested below. Both are stored in written order.
  strength.strength0 = p.keep(p.bump().text);
  p.expect_sym(",");
  if (!is_strength(p.cur())) p.fail("expected a drive strength");
  strength.strength1 = p.keep(p.bump().text);
  p.expect_sym(")");
  return strength;
}

// One `lhs = rhs`; a comma after it is consumed with it (`more` is set).
ast::AssignPair parse_assign_pair(Parser& p, bool& more) {
  std::uint32_t start = p.cur().start;
  ast::AssignPair pair;
  pair.meta = p.take_meta();
  pair.lhs = p.parse_unary();
  // Marked before the "=" is consumed, so that take_around can cover both sides of it.
  std::size_t mark = p.mark();
  p.expect_sym("=");
  pair.around_eq = p.take_around(mark);
  pair.rhs = p.parse_implication();
  pair.range = p.range_from(start);
  if (p.at_sym(",") || p.at_sym(";")) p.take_before(pair.meta);
  more = p.eat_sym(",");
  // A comment after the comma belongs to the pair before it, so it is taken here, before the next
  // pair is read. The last pair has no comma and takes none.
  if (more) pair.meta.trailing = p.take_trailing();
  return pair;
}

}  // namespace

ast::item::ContAssign parse_cont_assign(Parser& p) {
  p.expect_kw("assign");
  ast::item::ContAssign out;
  // Needs two tokens of lookahead: a "(" without a strength keyword after it is left unread.
  if (p.at_sym("(") && is_strength(p.nth(1))) out.strength = parse_drive_strength(p);
  if (p.eat_sym("#")) out.delay = p.parse_delay_value();
  ast::ListBuilder<ast::AssignPair> pairs(p.arena());
  // Starts true so that at least one pair is read. For `a = b, c = d;` the first call sets it to
  // true at the comma and the second to false at the semicolon.
  bool more = true;
  while (more) pairs.push_back(parse_assign_pair(p, more));
  out.assigns = pairs.finish();
  p.expect_sym(";");
  return out;
}

}  // namespace vlog_parser::parser
