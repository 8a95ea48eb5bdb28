// Comma-separated expression lists whose entries keep their comments, named
// arguments, assignment patterns and streaming concatenations.

#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

// A "," or ")" where an entry should start gives an Empty expression, so "(a,,b)" keeps three
// entries. Comments are taken before that test and so stay with the empty entry.
ast::ExprItem Parser::parse_expr_item() {
  std::uint32_t start = cur().start;
  Meta meta = take_meta();
  const Expr* e;
  if (at_sym(")") || at_sym(",")) {
    e = expr_at(start, ast::expr::Empty{});
  } else if (at_sym("[")) {
    e = parse_value_range();
  } else if (at_sym(".") && nth(1).kind == TokenKind::Ident) {
    e = parse_named_arg();
  } else {
    e = parse_implication();
  }
  return {meta, e, range_from(start)};
}

// The caller reads the first entry; this method adds the rest and stops in front of the closer.
// The closer is used only to decide whether the remaining comments belong to the last entry.
List<ast::ExprItem> Parser::parse_expr_list(const ast::ExprItem& first, char closer) {
  ast::ListBuilder<ast::ExprItem> list(*arena_);
  list.push_back(first);
  while (true) {
    if (at_sym(",")) take_before(list.back().meta);
    bool comma = eat_sym(",");
    // A trailing comment the entry already has is kept. After a comma the slot is free, because
    // take_before has emptied it.
    if (!list.back().meta.trailing) list.back().meta.trailing = take_trailing();
    if (!comma) break;
    list.push_back(parse_expr_item());
  }
  if (at_sym(std::string_view(&closer, 1))) take_before(list.back().meta);
  return list.finish();
}

// Empty parentheses give an Empty value that holds the comments inside them, with a range starting
// at "(" and not at the dot.
const Expr* Parser::parse_named_arg() {
  std::uint32_t start = cur().start;
  expect_sym(".");
  ast::Name name = expect_name();
  std::size_t m = mark();
  std::uint32_t value_start = cur().start;
  expect_sym("(");
  const Expr* value;
  List<Comment> end_comments;
  if (at_sym(")")) {
    List<Comment> inside = take_around(m);
    bump();
    value = expr_at(value_start, ast::expr::Empty{inside});
  } else {
    value = parse_implication();
    end_comments = take_around(m);
    expect_sym(")");
  }
  return expr_at(start, box(ast::expr::NamedArg{name.text, name.range, value, end_comments}));
}

// Looks ahead without consuming anything, to tell "'{4{x}}" from "'{a, b}". A "{" outside nested
// brackets, after at least one token, means a replication; a "," or ":" or "}" at that depth means
// a plain pattern. In "4{x}}" the "{" is the second token, so the result is true.
bool Parser::at_assign_pattern_repl() const {
  const auto& toks = tokens_->tokens();
  std::uint32_t depth = 0;
  for (std::size_t j = pos_; j < toks.size(); ++j) {
    const Token& t = toks[j];
    if (t.kind == TokenKind::Eof) return false;
    if (t.kind != TokenKind::Symbol) continue;
    std::string_view s = t.text;
    if (s == "'{" || s == "(" || s == "[") {
      ++depth;
    } else if (s == ")" || s == "]") {
      if (depth > 0) --depth;
    } else if (s == "{") {
      // A "{" as the very first token begins a concatenation used as an entry, not a replicated
      // group.
      if (depth == 0) return j > pos_;
      ++depth;
    } else if (s == "}") {
      if (depth == 0) return false;
      --depth;
    } else if ((s == ":" || s == ",") && depth == 0) {
      return false;
    }
  }
  return false;
}

// Starts after the opening "'{"; start is the position from which the whole expression is
// measured.
const Expr* Parser::parse_assign_pattern(std::uint32_t start) {
  ast::ListBuilder<ast::PatternItem> items(*arena_);
  bool more = !at_sym("}");
  while (more) {
    std::uint32_t entry_start = cur().start;
    ast::PatternItem item;
    item.meta = take_meta();
    const Expr* first;
    if (at_kw("default")) {
      Token word = bump();
      // "default" becomes an identifier so that it can serve as a key like any other expression.
      first = make<Expr>(ast::expr::Ident{keep(word.text)}, ast::TextRange{word.start, word.end});
    } else {
      first = parse_expr_or_type();
    }
    item.value = first;
    if (eat_sym(":")) {
      // Whether the first expression is a key or the value is known only once ":" has been looked
      // for.
      item.key = first;
      item.value = parse_implication();
    }
    item.range = range_from(entry_start);
    if (at_sym(",")) take_before(item.meta);
    bool comma = eat_sym(",");
    if (comma) item.meta.trailing = take_trailing();
    items.push_back(item);
    more = comma;
  }
  // "'{}" has no entries, so back() must not be called.
  if (!items.empty()) take_before_sep(items.back().meta);
  expect_sym("}");
  return expr_at(start, ast::expr::AssignPattern{items.finish()});
}

const Expr* Parser::parse_assign_pattern_repl(std::uint32_t start) {
  const Expr* count = parse_implication();
  expect_sym("{");
  ast::ExprItem first = parse_expr_item();
  List<ast::ExprItem> items = parse_expr_list(first, '}');
  expect_sym("}");
  // Closes the outer pattern; the "}" before it closed the repeated group.
  expect_sym("}");
  return expr_at(start, box(ast::expr::AssignPatternRepl{count, items}));
}

// The current token is taken as the operator unchecked. In "{<<8{a}}" the operator is "<<", the
// slice 8 and the only item a; the slice is null when "{" follows the operator directly.
const Expr* Parser::parse_stream_concat(std::uint32_t start) {
  std::string_view op = keep(bump().text);
  const Expr* slice = at_sym("{") ? nullptr : parse_expr_or_type();
  expect_sym("{");
  ast::ExprItem first = parse_expr_item();
  List<ast::ExprItem> items = parse_expr_list(first, '}');
  expect_sym("}");
  expect_sym("}");
  return expr_at(start, box(ast::expr::StreamConcat{op, slice, items}));
}

}  // namespace vlog_parser::parser
