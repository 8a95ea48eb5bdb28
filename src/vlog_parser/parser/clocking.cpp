// Clocking blocks: name, event control, signal groups with their skews,
// default skews, end label; and the `default clocking name;` reference form.

#include <fmt/format.h>

#include <string>

#include "vlog_parser/parser/internal/sv_item_readers.h"

namespace vlog_parser::parser {

namespace {

bool at_edge_keyword(const Parser& p) { return p.at_kw("edge") || p.at_kw("posedge") || p.at_kw("negedge"); }

ast::clocking_item::Signals parse_signals(Parser& p) {
  ast::clocking_item::Signals group;
  // Consumed unchecked: the caller has already seen one of the three direction keywords.
  group.direction = p.keep(p.bump().text);
  // The skew is optional and applies to the whole group; without an edge keyword or "#", names
  // follow directly.
  if (at_edge_keyword(p) || p.at_sym("#")) group.skew = parse_clocking_skew(p);
  ast::ListBuilder<ast::Name> names(p.arena());
  do {
    names.push_back(p.expect_name());
  } while (p.eat_sym(","));
  group.names = names.finish();
  return group;
}

ast::clocking_item::Default parse_default_skews(Parser& p) {
  p.bump();  // default
  ast::clocking_item::Default skews;
  // Each skew may be missing but not both, and `input` has to come before `output`: after an
  // `output` skew, only the caller's semicolon is accepted.
  if (p.eat_kw("input")) skews.input = parse_clocking_skew(p);
  if (p.eat_kw("output")) skews.output = parse_clocking_skew(p);
  if (!skews.input && !skews.output) p.fail("expected `input` or `output` after `default`");
  return skews;
}

ast::ClockingItem parse_clocking_item(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::ClockingItem item;
  item.meta = p.take_meta();
  if (p.at_kw("input") || p.at_kw("inout") || p.at_kw("output")) {
    item.kind = parse_signals(p);
  } else if (p.at_kw("default")) {
    item.kind = parse_default_skews(p);
  } else {
    p.fail("expected a clocking item");
  }
  // The range ends before the semicolon, while the trailing comment is looked for after it.
  item.range = p.range_from(start);
  p.expect_sym(";");
  item.meta.trailing = p.take_trailing();
  return item;
}

}  // namespace

ast::item::Clocking parse_clocking(Parser& p, bool is_default) {
  ast::item::Clocking block;
  block.is_default = is_default;
  p.expect_kw("clocking");
  // The name is optional, as in `default clocking @(posedge clk);`.
  if (p.cur().kind == TokenKind::Ident) {
    ast::Name name = p.expect_name();
    block.name = name.text;
    block.name_range = name.range;
  }
  if (p.eat_sym("@")) block.event = p.make<ast::SensList>(p.parse_sens_list());
  p.expect_sym(";");
  // Without an event this is the reference form, which ends at its semicolon: no items, closer or
  // label are read, and has_body is not set. The event decides this, not is_default.
  if (block.event == nullptr) return block;
  ast::ListBuilder<ast::ClockingItem> items(p.arena());
  while (!p.at_body_end("endclocking")) items.push_back(parse_clocking_item(p));
  block.items = items.finish();
  block.end_comments = p.take_dangling();
  p.expect_closer("endclocking");
  // The label is optional, and its text and range are filled in together or not at all.
  if (std::optional<ast::Name> label = parse_label(p)) {
    block.end_label = label->text;
    block.end_label_range = label->range;
  }
  block.has_body = true;
  return block;
}

std::string_view parse_clocking_skew(Parser& p) {
  // An edge keyword is the whole skew here; a "#" after it is not read.
  if (at_edge_keyword(p)) return p.keep(p.bump().text);
  if (!p.at_sym("#")) p.fail("expected a clocking skew");
  Token hash = p.bump();
  // The delay has to be a single identifier or number token, so a parenthesized expression fails
  // here.
  if (p.cur().kind != TokenKind::Ident && p.cur().kind != TokenKind::Number)
    p.fail("expected a clocking skew delay");
  Token delay = p.bump();
  std::string_view written = p.source().substr(hash.start, delay.end - hash.start);
  // With no gap after the "#", the source slice already has the right form. For `# 2` the text is
  // rebuilt as "#2" and copied into the arena, because the local string ends with this call.
  if (delay.start == hash.end) return written;
  const std::string joined = fmt::format("#{}", delay.text);
  return p.arena().copy(std::string_view(joined));
}

}  // namespace vlog_parser::parser
