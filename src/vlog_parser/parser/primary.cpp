// Primaries and the postfix loop of the expression reader: names, literals,
// parentheses, braces, casts, calls, selects, members, scopes, parameter
// lists, increments and "with" clauses.

#include <fmt/format.h>

#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

namespace {

// Membership here decides two things in this file: whether the word may be a cast target, as in
// int'(x), and whether parse_expr_or_type and parse_keyword_primary hand the text to the type
// reader.
constexpr token::KeywordSet kTypeKeywords = {
    "reg",   "bit",    "int",     "byte",    "time",    "real",     "void",     "logic",
    "event", "string", "longint", "integer", "chandle", "shortint", "realtime", "shortreal"};

bool is_castable_keyword(const Token& t) {
  return is_type_keyword(t) || Parser::is_kw(t, "const") || Parser::is_kw(t, "signed") ||
         Parser::is_kw(t, "unsigned");
}

// A bare size and base such as 8'h, 'sd or 16'sH.
bool is_bare_base(std::string_view number) {
  // For 16'sH the part after the quote is "sH", the sign letter is dropped, and the single "H" is
  // a base. For 8'hFF the rest is "hFF", three characters long, so the number already has its
  // digits and the answer is false.
  std::size_t quote = number.rfind('\'');
  if (quote == std::string_view::npos) return false;
  std::string_view rest = number.substr(quote + 1);
  if (!rest.empty() && (rest.front() == 's' || rest.front() == 'S')) rest.remove_prefix(1);
  return rest.size() == 1 && std::string_view("bBoOdDhH").find(rest.front()) != std::string_view::npos;
}

// Expressions that may stand in front of '( as a cast target: a type name, a size, a member, a
// scoped name or a parenthesised expression. Keyword targets such as signed'(x) are built in
// parse_keyword_primary instead.
bool is_cast_base(const Expr& e) {
  return std::holds_alternative<ast::expr::Ident>(e.kind) ||
         std::holds_alternative<ast::expr::Number>(e.kind) ||
         std::holds_alternative<ast::Box<ast::expr::Member>>(e.kind) ||
         std::holds_alternative<ast::Box<ast::expr::Scoped>>(e.kind) ||
         std::holds_alternative<ast::Box<ast::expr::Paren>>(e.kind);
}

}  // namespace

bool is_type_keyword(const Token& t) { return kTypeKeywords.contains(t); }

// Reads one primary, then wraps it once per postfix operator, so a.b[3] becomes an Index over a
// Member over an Ident. The loop makes the chain lean to the left without recursing for each link.
const Expr* Parser::parse_postfix_inner() {
  const Expr* base = parse_primary();
  while (true) {
    const Token& t = cur();
    const Token& next = nth(1);
    // Some operators need a second token to count. A "#" continues the expression only before "("
    // and after a plain or scoped name. These tests must stay in step with parse_postfix_op, which
    // takes whatever it does not recognise for a call.
    bool more = (is_kw(t, "with") && (is_sym(next, "(") || is_sym(next, "{"))) || is_sym(t, "::") ||
                is_sym(t, "++") || is_sym(t, "--") || is_sym(t, "(") || is_sym(t, ".") || is_sym(t, "[") ||
                (is_sym(t, "#") && is_sym(next, "(") &&
                 (std::holds_alternative<ast::expr::Ident>(base->kind) ||
                  std::holds_alternative<ast::Box<ast::expr::Scoped>>(base->kind))) ||
                (is_sym(t, "'") && is_sym(next, "("));
    if (!more) return base;
    link_check();
    base = parse_postfix_op(base);
  }
}

// Applies the one operator at the cursor. The result starts where the base starts, so the range of
// each link reaches back to the front of the chain.
const Expr* Parser::parse_postfix_op(const Expr* base) {
  std::uint32_t start = base->range.start;
  if (at_kw("with")) {
    // Comments are taken once before `with` is consumed and once after, which keeps the two groups
    // apart for call_comments.
    List<Comment> before = take_dangling();
    if (is_sym(nth(1), "(")) {
      bump();
      List<Comment> after = take_dangling();
      // A primary is enough here, because at "(" it reads exactly the parenthesised argument. A
      // select that follows is then left to the loop and applies to the whole with-expression.
      const Expr* arg = parse_primary();
      return expr_at(start, box(ast::expr::WithExpr{base, arg, call_comments(*this, before, after)}));
    }
    expect_kw("with");
    List<Comment> after = take_dangling();
    // Position and column are noted before "{" is consumed, since the block is kept as source text
    // from that brace on and is not parsed.
    std::uint32_t block_start = cur().start;
    std::uint32_t column = column_of(cur());
    expect_sym("{");
    skip_balanced('{', '}');
    ast::RawText block = verbatim_since(block_start, column);
    return expr_at(start, box(ast::expr::WithBlock{base, block, call_comments(*this, before, after)}));
  }
  if (eat_sym("::")) return expr_at(start, box(ast::expr::Scoped{base, expect_name().text}));
  if (eat_sym(".")) return expr_at(start, box(ast::expr::Member{base, expect_name().text}));
  if (at_sym("#")) return expr_at(start, box(ast::expr::Parameterized{base, parse_type_params()}));
  if (at_sym("'")) {
    if (!is_cast_base(*base)) fail("unsupported cast base expression");
    // These two bumps consume the quote and the "(", both already checked by the loop in
    // parse_postfix_inner.
    bump();
    bump();
    const Expr* operand = parse_implication();
    expect_sym(")");
    return expr_at(start, ast::expr::Cast{base, operand});
  }
  if (at_sym("++") || at_sym("--"))
    return expr_at(start, box(ast::expr::PostIncDec{base, keep(bump().text)}));
  // In a[7:0] the first expression is 7, the operator ":" and the second 0, giving a PartSelect.
  // With a[i] the "]" follows the first expression and an Index results. A further bracket is
  // another turn of the loop.
  if (eat_sym("[")) {
    const Expr* first = parse_implication();
    if (at_sym(":") || at_sym("+:") || at_sym("-:")) {
      std::string_view op = keep(bump().text);
      const Expr* second = parse_implication();
      expect_sym("]");
      return expr_at(start, box(ast::expr::PartSelect{base, op, first, second}));
    }
    expect_sym("]");
    return expr_at(start, ast::expr::Index{base, first});
  }
  return parse_call(base);
}

// The first argument is read here, with its own comments, because parse_expr_list continues from
// an item that has already been read. For f() the list stays empty and comments between the
// parentheses go into `after`.
const Expr* Parser::parse_call(const Expr* callee) {
  List<Comment> before = take_dangling();
  expect_sym("(");
  List<Comment> after;
  List<ast::ExprItem> args;
  if (at_sym(")")) {
    after = take_dangling();
  } else {
    std::uint32_t start = cur().start;
    Meta meta = take_meta();
    const Expr* e;
    if (at_sym(",")) {
      // An omitted first argument, as in f(, b), becomes an Empty node of zero length, so b keeps
      // its place as the second argument.
      e = make<Expr>(ast::expr::Empty{}, ast::TextRange{start, start});
    } else if (at_sym(".") && nth(1).kind == TokenKind::Ident) {
      e = parse_named_arg();
    } else {
      e = parse_expr_or_type();
    }
    args = parse_expr_list(ast::ExprItem{meta, e, range_from(start)}, ')');
  }
  expect_sym(")");
  return expr_at(callee->range.start,
                 box(ast::expr::Call{callee, args, call_comments(*this, before, after)}));
}

const Expr* Parser::parse_primary() {
  const Token& t = cur();
  std::uint32_t start = t.start;
  switch (t.kind) {
    case TokenKind::Ident:
    case TokenKind::SystemIdent: {
      const Token& next = nth(1);
      // `new` followed by a plain name on the same line is a copy of that object. A name on the
      // next line is not taken as the source. Otherwise `new` becomes an ordinary Ident, and the
      // postfix loop adds any "(" or "[" to it.
      if (t.kind == TokenKind::Ident && t.text == "new" && next.kind == TokenKind::Ident &&
          !next.is_macro() && !line_ends_between(t.start, next.start)) {
        bump();
        // Guarded: a run of "new new new ..." would otherwise recurse without bound.
        DepthGuard guard(*this);
        ChainSave save(*this);
        // The source is read with its postfix operators, so `new a.b` copies a.b and not just a.
        const Expr* source = parse_postfix_inner();
        return expr_at(start, ast::expr::New{source});
      }
      return expr_at(start, ast::expr::Ident{keep(bump().text)});
    }
    case TokenKind::Keyword:
      return parse_keyword_primary();
    case TokenKind::Number:
      return parse_number();
    case TokenKind::StringLit:
      return expr_at(start, ast::expr::StringLit{keep(bump().text)});
    case TokenKind::Symbol:
      if (t.text == "'{") {
        bump();
        return at_assign_pattern_repl() ? parse_assign_pattern_repl(start) : parse_assign_pattern(start);
      }
      if (t.text == "{") return parse_braces();
      if (t.text == "(") return parse_paren();
      if (t.text == "$") return expr_at(start, ast::expr::Ident{keep(bump().text)});
      break;
    default:
      break;
  }
  fail("expected expression");
}

const Expr* Parser::parse_keyword_primary() {
  const Token& t = cur();
  // The cast test looks at three tokens and must come before the type test below, since a word
  // like `int` passes both. `const`, `signed` and `unsigned` are accepted in this form alone.
  if (is_castable_keyword(t) && is_sym(nth(1), "'") && is_sym(nth(2), "(")) {
    std::uint32_t start = t.start;
    Token word = bump();
    const Expr* target = make<Expr>(ast::expr::Ident{keep(word.text)}, ast::TextRange{word.start, word.end});
    bump();
    bump();
    const Expr* operand = parse_implication();
    expect_sym(")");
    return expr_at(start, ast::expr::Cast{target, operand});
  }
  if (is_type_keyword(t)) return parse_type_expr();
  fail(fmt::format("unexpected keyword `{}` in expression", t.text));
}

// Joins a base without digits and the macro that supplies them into a single literal, as in
// 8'h`VALUE.
const Expr* Parser::parse_number() {
  Token number = bump();
  if (!is_bare_base(number.text) || !cur().is_macro()) {
    return expr_at(number.start, ast::expr::Number{keep(number.text)});
  }
  Token macro = bump();
  std::string joined = std::string(number.text) + std::string(macro.text);
  // If the two tokens touch in the source, the slice equals the joined text and can be used as it
  // is. With a blank between them the slice differs, and the joined text is copied to the arena
  // because `joined` is destroyed on return.
  std::string_view text = src_.substr(number.start, macro.end - number.start) == joined
                              ? src_.substr(number.start, macro.end - number.start)
                              : arena_->copy(std::string_view(joined));
  return expr_at(number.start, ast::expr::Number{text});
}

const Expr* Parser::parse_paren() {
  std::uint32_t start = cur().start;
  ast::ListBuilder<Comment> open(*arena_);
  open.append(take_trailing_here());
  bump();
  open.append(take_around(mark()));
  // The mark is set after the opening comments have been taken, so that the later take_around(m)
  // gathers the ones for the closing side.
  std::size_t m = mark();
  std::uint32_t inner_start = cur().start;
  const Expr* inner = parse_implication();
  // A first colon commits to the min:typ:max form, as in (1:2:3), where the second colon is
  // required.
  if (eat_sym(":")) {
    const Expr* typ = parse_implication();
    expect_sym(":");
    const Expr* max = parse_implication();
    inner = expr_at(inner_start, box(ast::expr::MinTypMax{inner, typ, max}));
  }
  List<Comment> end = take_around(m);
  expect_sym(")");
  return expr_at(start, box(ast::expr::Paren{inner, open.finish(), end}));
}

const Expr* Parser::parse_braces() {
  std::uint32_t start = cur().start;
  bump();
  if (eat_sym("}")) return expr_at(start, ast::expr::Concat{});
  if (at_sym("<<") || at_sym(">>")) return parse_stream_concat(start);
  ast::ExprItem first = parse_expr_item();
  // A "{" right after the first item makes that item a count: {4{a, b}} has count 4 and entries a
  // and b, and needs two closing braces. In {a, b} no brace follows a, so it is the first entry of
  // a Concat.
  if (!eat_sym("{")) {
    List<ast::ExprItem> items = parse_expr_list(first, '}');
    expect_sym("}");
    return expr_at(start, ast::expr::Concat{items});
  }
  ast::ExprItem inner = parse_expr_item();
  if (!first.meta.leading().empty()) {
    // The comments in front of the count go in front of the first replicated entry.
    ast::ListBuilder<Comment> leading(*arena_);
    leading.append(first.meta.leading());
    leading.append(inner.meta.leading());
    inner.meta.set_leading(leading.finish());
  }
  List<ast::ExprItem> items = parse_expr_list(inner, '}');
  expect_sym("}");
  expect_sym("}");
  return expr_at(start, box(ast::expr::Replication{first.expr, items}));
}

const Expr* Parser::parse_expr_or_type() {
  // A type keyword followed by a quote is a cast, which may be an operand of a larger expression
  // such as int'(x) + 1, so it goes to the expression reader.
  if (is_type_keyword(cur()) && !is_sym(nth(1), "'")) return parse_type_expr();
  return parse_implication();
}

ast::RawText Parser::parse_type_params() {
  // Noted at "#", so the stored text runs from "#(" through the matching ")". The parameters are
  // skipped over, not parsed.
  std::uint32_t start = cur().start;
  std::uint32_t column = column_of(cur());
  expect_sym("#");
  expect_sym("(");
  skip_balanced('(', ')');
  return verbatim_since(start, column);
}

}  // namespace vlog_parser::parser
