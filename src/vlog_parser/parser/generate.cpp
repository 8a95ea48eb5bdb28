// Generate regions, generate if, for and case constructs and the blocks
// that form their bodies.

#include <vector>

#include "vlog_parser/parser/internal/item_readers.h"

namespace vlog_parser::parser {

namespace {

// `begin [: label] items end [: label]` after the cursor reached `begin`.
ast::GenBlock parse_begin_block(Parser& p) {
  ast::GenBlock block;
  std::uint32_t start = p.cur().start;
  block.has_begin = true;
  p.bump();
  if (std::optional<ast::Name> label = parse_label(p)) {
    block.label = label->text;
    block.label_range = label->range;
  }
  ast::ListBuilder<ast::Item> items(p.arena());
  while (!p.at_body_end("end")) items.push_back(p.item_or_recover());
  block.items = items.finish();
  block.end_comments = p.take_dangling();
  p.expect_closer("end");
  if (std::optional<ast::Name> label = parse_label(p)) {
    block.end_label = label->text;
    block.end_label_range = label->range;
  }
  block.range = p.range_from(start);
  return block;
}

// `if (cond) block` of one link of a generate if; its range is set once the
// whole else chain has been read.
void parse_gen_if_head(Parser& p, ast::GenIf& out) {
  p.expect_kw("if");
  p.expect_sym("(");
  out.cond = p.parse_implication();
  p.expect_sym(")");
  out.then_block = parse_gen_block(p);
}

ast::GenCaseItem parse_gen_case_item(Parser& p) {
  std::uint32_t start = p.cur().start;
  ast::GenCaseItem item;
  item.meta = p.take_meta();
  if (p.eat_kw("default")) {
    item.colon = p.eat_sym(":");
  } else {
    ast::ExprItem first = p.parse_expr_item();
    item.labels = p.parse_expr_list(first, ':');
    p.expect_sym(":");
  }
  item.body = parse_gen_block(p);
  item.range = p.range_from(start);
  item.meta.trailing = p.take_trailing();
  return item;
}

}  // namespace

ast::item::Generate parse_generate_region(Parser& p) {
  p.expect_kw("generate");
  ast::ListBuilder<ast::Item> items(p.arena());
  while (!p.at_body_end("endgenerate")) items.push_back(p.item_or_recover());
  ast::item::Generate out{items.finish(), p.take_dangling()};
  p.expect_closer("endgenerate");
  return out;
}

// An `else if` ladder is read by a loop, however long: each link's if hangs
// on the one before it, and every link ends where the whole ladder ends.
ast::GenIf parse_gen_if_inner(Parser& p) {
  ast::GenIf out;
  out.range.start = p.cur().start;
  parse_gen_if_head(p, out);
  ast::GenIf* last = &out;
  std::vector<ast::GenIf*> chained;  // the links after the first, in order
  while (p.at_kw("else")) {
    Meta meta = p.take_meta();
    p.bump();
    if (!p.at_kw("if")) {
      last->else_part = p.make<ast::GenElse>(ast::gen_else::Block{parse_gen_block(p), meta});
      break;
    }
    auto* next = p.make<ast::GenIf>();
    next->range.start = p.cur().start;
    parse_gen_if_head(p, *next);
    last->else_part = p.make<ast::GenElse>(ast::gen_else::If{next, meta});
    chained.push_back(next);
    last = next;
  }
  for (ast::GenIf* link : chained) link->range = p.range_from(link->range.start);
  out.range = p.range_from(out.range.start);
  return out;
}

ast::item::GenFor parse_gen_for(Parser& p) {
  p.expect_kw("for");
  p.expect_sym("(");
  ast::item::GenFor out{};
  out.genvar = p.eat_kw("genvar");
  const Expr* var = nullptr;
  {
    Parser::DepthGuard guard(p);
    var = p.parse_unary_inner();
  }
  p.expect_sym("=");
  out.init = {var, "=", p.parse_implication()};
  p.expect_sym(";");
  out.cond = p.parse_implication();
  p.expect_sym(";");
  out.step = parse_for_step(p);
  p.expect_sym(")");
  out.body = parse_gen_block(p);
  return out;
}

ast::item::GenCase parse_gen_case(Parser& p) {
  p.expect_kw("case");
  p.expect_sym("(");
  ast::item::GenCase out;
  out.selector = p.parse_implication();
  p.expect_sym(")");
  ast::ListBuilder<ast::GenCaseItem> items(p.arena());
  while (!p.at_body_end("endcase")) items.push_back(parse_gen_case_item(p));
  out.items = items.finish();
  out.end_comments = p.take_dangling();
  p.expect_closer("endcase");
  return out;
}

ast::GenBlock parse_gen_block(Parser& p) {
  if (p.at_kw("begin")) return parse_begin_block(p);
  ast::GenBlock block;
  ast::Item item = p.item_or_recover();
  block.range = item.range;
  block.items = p.arena().copy(std::span<const ast::Item>(&item, 1));
  return block;
}

}  // namespace vlog_parser::parser
