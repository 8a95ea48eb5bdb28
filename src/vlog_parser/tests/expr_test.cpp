/*
 * Runs the expression reader over short sources and checks its trees in two forms. The function
 * shape prints just the grouping, for the precedence and limit tests, while expr_dump prints
 * nodes, byte ranges and attached comments. Both kinds of result are plain strings: a failed read
 * gives an "error:" text, and input left unread is reported by a "rest:" line with the next token.
 * The limit tests also look at the parser's depth and chain counters, which have to be back at
 * zero after a read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/overloaded.h"
#include "vlog_parser/tests/parser_fixture.h"

namespace vlog_parser {
namespace expr_test {

using testing::expr_dump;
using testing::run_reader;

// The shape of an expression as an S-expression, for the precedence table.
std::string shape(const ast::Expr* e) {
  // A missing operand prints as "_", so a hole in the tree shows up in the comparison instead of
  // crashing it.
  if (e == nullptr) return "_";
  // Node kinds without an overload of their own fall to the generic one and print as "?". The
  // limit test below relies on this for an index expression. To check the grouping of a new kind
  // here, give it an overload first.
  return ast::visit(
      support::overloaded{
          [](const ast::expr::Ident& k) { return std::string(k.text); },
          [](const ast::expr::Number& k) { return std::string(k.text); },
          [](const ast::expr::Unary& k) { return "(" + std::string(k.op) + " " + shape(k.operand) + ")"; },
          [](const ast::expr::Binary& k) {
            // The operator comes first and each binary node has its own parentheses, so "a - b -
            // c" prints as "(- (- a b) c)" and shows which side was grouped. Parentheses from the
            // source print as square brackets instead, which keeps "(a + b) * c", printed "(* [(+
            // a b)] c)", apart from mere grouping.
            return "(" + std::string(k.op) + " " + shape(k.lhs) + " " + shape(k.rhs) + ")";
          },
          [](const ast::expr::Ternary& k) {
            return "(? " + shape(k.cond) + " " + shape(k.then_expr) + " " + shape(k.else_expr) + ")";
          },
          [](const ast::expr::Inside& k) {
            std::string s = "(inside " + shape(k.expr);
            // The tested expression comes first, then the set in source order; a range in the set
            // prints as "[2:3]".
            for (const auto& item : k.set) s += " " + shape(item.expr);
            return s + ")";
          },
          [](const ast::expr::Paren& k) { return "[" + shape(k.inner) + "]"; },
          [](const ast::expr::ValueRange& k) { return "[" + shape(k.lo) + ":" + shape(k.hi) + "]"; },
          [](const auto&) { return std::string("?"); },
      },
      e->kind);
}

// Starts at the implication level, the loosest one in the table. The line feed closes the shape,
// so a "rest:" report starts on its own line; error texts end without one, as the expected strings
// show.
std::string shape_of(const std::string& source) {
  return run_reader(source, [](parser::Parser& p) { return shape(p.parse_implication()) + "\n"; });
}

struct Case {
  std::string source;
  std::string expected;
};

// The binary operators group to the left, "**" included, except "->", which groups to the right as
// the ternary does. A prefix operator binds tighter than "**", so "-a ** b" is "(** (- a) b)".
// "inside" sits on the level of "<", above "==" and below the shifts.
TEST(ExprPrecedence, Table) {
  // The right side of "inside" is closed by its brace, and reading goes on from there even with a
  // tighter operator: "a inside {b} + c" gives "(+ (inside a b) c)". Between "?" and ":" an
  // implication is allowed, but after the ":" it ends the ternary, so "a ? b : c -> d" has "->" on
  // top. "=" and "~&" are not binary operators here: the read stops and leaves them as the rest.
  const std::vector<Case> cases = {
      {"a - b - c", "(- (- a b) c)\n"},
      {"a ** b ** c", "(** (** a b) c)\n"},
      {"a + b * c", "(+ a (* b c))\n"},
      {"a * b + c", "(+ (* a b) c)\n"},
      {"a | b ^ c & d", "(| a (^ b (& c d)))\n"},
      {"a || b && c", "(|| a (&& b c))\n"},
      {"a == b inside {c}", "(== a (inside b c))\n"},
      {"a < b inside {c}", "(inside (< a b) c)\n"},
      {"a << b inside {c}", "(inside (<< a b) c)\n"},
      {"a inside {b} + c", "(+ (inside a b) c)\n"},
      {"x inside {1, [2:3], y}", "(inside x 1 [2:3] y)\n"},
      {"a -> b -> c", "(-> a (-> b c))\n"},
      {"a <-> b", "(<-> a b)\n"},
      {"a ? b : c ? d : e", "(? a b (? c d e))\n"},
      {"a ? b -> c : d", "(? a (-> b c) d)\n"},
      {"a ? b : c -> d", "(-> (? a b c) d)\n"},
      {"a -> b ? c : d", "(-> a (? b c d))\n"},
      {"-a ** b", "(** (- a) b)\n"},
      {"~&x", "(~& x)\n"},
      {"- -x", "(- (- x))\n"},
      {"!~x", "(! (~ x))\n"},
      {"++i", "(++ i)\n"},
      {"a = b", "a\nrest: =\n"},
      {"a <= b", "(<= a b)\n"},
      {"a !=? b === c", "(=== (!=? a b) c)\n"},
      {"a >>> b < c", "(< (>>> a b) c)\n"},
      {"(a + b) * c", "(* [(+ a b)] c)\n"},
      // Each operator against a neighbouring level.
      {"a ^~ b & c", "(^~ a (& b c))\n"},
      {"a ~^ b | c", "(| (~^ a b) c)\n"},
      {"a & b !== c", "(& a (!== b c))\n"},
      {"a ==? b < c", "(==? a (< b c))\n"},
      {"a != b && c", "(&& (!= a b) c)\n"},
      {"a >= b == c", "(== (>= a b) c)\n"},
      {"a > b << c", "(> a (<< b c))\n"},
      {"a >> b > c", "(> (>> a b) c)\n"},
      {"a <<< b + c", "(<<< a (+ b c))\n"},
      {"a % b - c", "(- (% a b) c)\n"},
      {"a / b ** c", "(/ a (** b c))\n"},
      {"a ^ b ~& c", "(^ a b)\nrest: ~&\n"},
      {"x inside {}", "error: expected expression (found \"}\")"},
      {"x inside {1,}", "error: expected expression (found \"}\")"},
      {"x inside 1", "error: expected `{` (found \"1\")"},
      {"x inside {[1 2]}", "error: expected `:` (found \"2\")"},
      {"a ? b", "error: expected `:` (found \"<eof>\")"},
      {"a +", "error: expected expression (found \"<eof>\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_of(c.source), c.expected) << c.source;
}

// A macro use may stand where the braced set would. Its arguments are not read as set items; the
// node keeps the text of the use, and its range 0..19 runs from x to the closing parenthesis.
TEST(ExprPrecedence, InsideMacroKeepsWholeUse) {
  EXPECT_EQ(expr_dump("x inside `SET(1, 2)"),
            "InsideMacro \"`SET(1, 2)\" 0..19\n"
            "  expr: Ident \"x\" 0..1\n");
}

// Builds the head followed by n copies of the link, so chain(".b", 2) is "a.b.b". A link that
// needs blanks has to bring them itself.
std::string chain(const std::string& link, int n, const std::string& head = "a") {
  std::string s = head;
  for (int i = 0; i < n; ++i) s += link;
  return s;
}

// Two kinds of chain follow different rules. Binary operators are folded without using up the
// chain limit, while postfix links and "inside" are counted, and the count includes the links of
// the enclosing expression.
TEST(ExprLimits, FlatChainsHaveNoLimitAndPostfixChainsStopAt256) {
  // Comparing the first 8 characters is enough to show that the tree leans to the left.
  EXPECT_EQ(shape_of(chain(" + a", 300)).substr(0, 8), "(+ (+ (+");
  // A hundred thousand links, read by a loop and folded to the left.
  const std::string long_chain = chain(" | a", 100000);
  // Counts the links in a loop down the left operands, since shape calls itself per level and
  // would go a hundred thousand calls deep. The expected "100000 0" is the number of links and the
  // parser's chain counter after the read.
  EXPECT_EQ(run_reader(long_chain,
                       [](parser::Parser& p) {
                         const ast::Expr* e = p.parse_implication();
                         std::size_t links = 0;
                         while (const auto* b = ast::get_if<ast::expr::Binary>(e->kind)) {
                           ++links;
                           e = b->lhs;
                         }
                         return std::to_string(links) + " " + std::to_string(p.chain());
                       }),
            "100000 0");
  // Exactly 256 links are still accepted; the row after it adds one more and fails at the dot of
  // that link.
  EXPECT_EQ(run_reader(chain(".b", 256),
                       [](parser::Parser& p) { return std::string(p.parse_implication() ? "ok" : ""); }),
            "ok");
  EXPECT_EQ(shape_of(chain(".b", 257)), "error: expression chain too long (limit 256) (found \".\")");
  // The same limit holds for repeated "inside". Here the error is found at the end of the input,
  // so the 257th set has been read before the limit is checked.
  EXPECT_EQ(shape_of(chain(" inside {b}", 257)),
            "error: expression chain too long (limit 256) (found \"<eof>\")");
  // A chain inside brackets counts the enclosing chain's links.
  EXPECT_EQ(shape_of("a[" + chain(".b", 255) + "]"), "?\n");
  // The index itself is one link. With 255 links inside the brackets the sum is 256 and passes;
  // with 256 it is 257 and fails.
  EXPECT_EQ(shape_of("a[" + chain(".b", 256) + "]"),
            "error: expression chain too long (limit 256) (found \".\")");
}

// Deep nesting has to end in an ordinary failure, and the failure must leave the counters as they
// were before the read. Otherwise a later read on the same parser would start with part of its
// limit used up.
TEST(ExprLimits, DepthLimitAndGuardRestoredAfterFailure) {
  testing::ParserRun run(std::string(40, '(') + "a" + std::string(40, ')') + " ; b");
  // Catches the failure here, not in run_reader, because the same parser object is examined
  // afterwards.
  try {
    run.p().parse_implication();
    // Reached when nothing was thrown; without it a missing limit would go unnoticed.
    FAIL() << "expected the depth limit";
  } catch (const parser::Parser::Failure& f) {
    EXPECT_EQ(f.error.message, "nesting too deep (limit 64) (found \"(\")");
  }
  // Both counters are raised while the nested readers run, and zero shows that leaving them by an
  // exception lowers the counters again.
  EXPECT_EQ(run.p().depth(), 0u);
  EXPECT_EQ(run.p().chain(), 0u);
  // 31 pairs of parentheses pass and 32 fail, although the limit is 64: the depth counts nested
  // reader steps, not parentheses one for one. A change in how many guarded steps a parenthesis
  // takes moves this border and breaks the two checks.
  std::string ok = std::string(31, '(') + "a" + std::string(31, ')');
  EXPECT_EQ(shape_of(ok).substr(0, 2), "[[");
  // The first 26 characters tell the depth error from others without repeating the whole message.
  EXPECT_EQ(shape_of(std::string(32, '(') + "a" + std::string(32, ')')).substr(0, 26),
            "error: nesting too deep (l");
}

// Every comment has to end up in a named slot of the nearest node, or it would be lost when the
// tree is written out. Operators have a slot on either side, a ternary has four, and brackets have
// one after the opening and one before the closing.
TEST(ExprComments, AroundOperatorsTernariesAndParentheses) {
  const std::vector<Case> cases = {
      {"a /* c1 */ + /* c2 */ b",
       "Binary \"+\" 0..23\n"
       "  lhs: Ident \"a\" 0..1\n"
       "  before: comment \"/* c1 */\" 2..10\n"
       "  after: comment \"/* c2 */\" 13..21\n"
       "  rhs: Ident \"b\" 22..23\n"},
      {"a // c1\n+ b",
       "Binary \"+\" 0..11\n"
       "  lhs: Ident \"a\" 0..1\n"
       "  before: comment \"// c1\" 2..7\n"
       "  rhs: Ident \"b\" 10..11\n"},
      {"c /*q*/ ? /*a*/ x /*b*/ : /*d*/ y",
       "Ternary 0..33\n"
       "  cond: Ident \"c\" 0..1\n"
       "  before_question: comment \"/*q*/\" 2..7\n"
       "  after_question: comment \"/*a*/\" 10..15\n"
       "  then: Ident \"x\" 16..17\n"
       "  before_colon: comment \"/*b*/\" 18..23\n"
       "  after_colon: comment \"/*d*/\" 26..31\n"
       "  else: Ident \"y\" 32..33\n"},
      {"( // open\n a /* end */ )",
       "Paren 0..24\n"
       "  open: comment \"// open\" 2..9\n"
       "  inner: Ident \"a\" 11..12\n"
       "  end: comment \"/* end */\" 13..22\n"},
      {"(\n// own line\na)",
       "Paren 0..16\n"
       "  open: comment \"// own line\" 2..13\n"
       "  inner: Ident \"a\" 14..15\n"},
      {"f /* b */ ( /* e */ )",
       "Call 0..21\n"
       "  callee: Ident \"f\" 0..1\n"
       "  before: comment \"/* b */\" 2..9\n"
       "  after: comment \"/* e */\" 12..19\n"},
      {"f(a, // x\n b)",
       "Call 0..13\n"
       "  callee: Ident \"f\" 0..1\n"
       "  arg: item 2..3\n"
       "    trailing: comment \"// x\" 5..9\n"
       "    expr: Ident \"a\" 2..3\n"
       "  arg: item 11..12\n"
       "    expr: Ident \"b\" 11..12\n"},
      {"f(a, b // y\n)",
       "Call 0..13\n"
       "  callee: Ident \"f\" 0..1\n"
       "  arg: item 2..3\n"
       "    expr: Ident \"a\" 2..3\n"
       "  arg: item 5..6\n"
       "    before_sep: comment \"// y\" 7..11\n"
       "    expr: Ident \"b\" 5..6\n"},
      {"f(.clk( /* open */ ), .d(x /* c */))",
       "Call 0..36\n"
       "  callee: Ident \"f\" 0..1\n"
       "  arg: item 2..20\n"
       "    expr: NamedArg \"clk\" name 3..6 2..20\n"
       "      value: Empty 6..20\n"
       "        comment: comment \"/* open */\" 8..18\n"
       "  arg: item 22..35\n"
       "    expr: NamedArg \"d\" name 23..24 22..35\n"
       "      value: Ident \"x\" 25..26\n"
       "      end: comment \"/* c */\" 27..34\n"},
      // A chain lists its left edge flat: the leftmost operand, each inner
      // link from the innermost up, then the top's own comments and rhs.
      {"a + /* c1 */ b - c // c2\n* d | e",
       "Binary \"|\" 0..32\n"
       "  lhs: Ident \"a\" 0..1\n"
       "  link: Binary \"+\" 0..14\n"
       "    after: comment \"/* c1 */\" 4..12\n"
       "    rhs: Ident \"b\" 13..14\n"
       "  link: Binary \"-\" 0..28\n"
       "    rhs: Binary \"*\" 17..28\n"
       "      lhs: Ident \"c\" 17..18\n"
       "      before: comment \"// c2\" 19..24\n"
       "      rhs: Ident \"d\" 27..28\n"
       "  rhs: Ident \"e\" 31..32\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(expr_dump(c.source), c.expected) << c.source;
}

// Covers operands and what may follow them. Several rows turn on context: "new obj" is one node,
// but with obj on the next line "new" stands alone, and "#(8)" is taken as parameters after a
// scoped name but not after a member, where "#" is left as the rest.
TEST(ExprPrimaries, Table) {
  // The first argument of $bits may be a type, and then nothing but the end of the argument is
  // accepted, so "$bits(int + 1)" fails at the plus sign; as a second argument "int + 1" reads as
  // a sum. A cast takes a name, a type word, a scoped name or a parenthesis as its target, but not
  // a call. The block after "with" is kept as raw text, 19..40 in its row, and its contents are
  // not read as expressions.
  const std::vector<Case> cases = {
      {"new obj", "New 0..7\n  source: Ident \"obj\" 4..7\n"},
      {"new\nobj", "Ident \"new\" 0..3\nrest: obj\n"},
      {"new(8)", "Call 0..6\n  callee: Ident \"new\" 0..3\n  arg: item 4..5\n    expr: Number \"8\" 4..5\n"},
      {"new `M", "Ident \"new\" 0..3\nrest: `M\n"},
      {"int'(x)", "Cast 0..7\n  target: Ident \"int\" 0..3\n  operand: Ident \"x\" 5..6\n"},
      {"const'(x)", "Cast 0..9\n  target: Ident \"const\" 0..5\n  operand: Ident \"x\" 7..8\n"},
      {"pkg::my_t'(x)",
       "Cast 0..13\n  target: Scoped \"my_t\" 0..9\n    base: Ident \"pkg\" 0..3\n  operand: Ident \"x\" "
       "11..12\n"},
      {"(W)'(x)",
       "Cast 0..7\n  target: Paren 0..3\n    inner: Ident \"W\" 1..2\n  operand: Ident \"x\" 5..6\n"},
      {"f(x)'(y)", "error: unsupported cast base expression (found \"'\")"},
      {"$bits(int)",
       "Call 0..10\n  callee: Ident \"$bits\" 0..5\n  arg: item 6..9\n    expr: Type 6..9\n"
       "      type: DataType name=\"int\"\n"},
      {"$bits(int + 1)", "error: expected `)` (found \"+\")"},
      {"$bits(x, int + 1)",
       "Call 0..17\n  callee: Ident \"$bits\" 0..5\n  arg: item 6..7\n    expr: Ident \"x\" 6..7\n"
       "  arg: item 9..16\n    expr: Binary \"+\" 9..16\n      lhs: Type 9..12\n"
       "        type: DataType name=\"int\"\n      rhs: Number \"1\" 15..16\n"},
      {"8'h`MASK", "Number \"8'h`MASK\" 0..8\n"},
      {"'h`MASK", "Number \"'h`MASK\" 0..7\n"},
      {"arr.find with (item > 3)",
       "WithExpr 0..24\n  base: Member \"find\" 0..8\n    base: Ident \"arr\" 0..3\n  arg: Paren 14..24\n"
       "    inner: Binary \">\" 15..23\n      lhs: Ident \"item\" 15..19\n      rhs: Number \"3\" 22..23\n"},
      {"c.randomize() with { x < 5; y == '{1}; }",
       "WithBlock 0..40\n  base: Call 0..13\n    callee: Member \"randomize\" 0..11\n"
       "      base: Ident \"c\" 0..1\n  block: raw \"{ x < 5; y == '{1}; }\" 19..40 col 20\n"},
      {"pkg::cls#(8)::f",
       "Scoped \"f\" 0..15\n  base: Parameterized 0..12\n    base: Scoped \"cls\" 0..8\n"
       "      base: Ident \"pkg\" 0..3\n    params: raw \"#(8)\" 8..12 col 9\n"},
      {"a.b#(1)", "Member \"b\" 0..3\n  base: Ident \"a\" 0..1\nrest: #\n"},
      {"x[7:0]",
       "PartSelect \":\" 0..6\n  base: Ident \"x\" 0..1\n  left: Number \"7\" 2..3\n  right: Number \"0\" "
       "4..5\n"},
      {"x[i+:4]",
       "PartSelect \"+:\" 0..7\n  base: Ident \"x\" 0..1\n  left: Ident \"i\" 2..3\n  right: Number \"4\" "
       "5..6\n"},
      {"q[$]", "Index 0..4\n  base: Ident \"q\" 0..1\n  index: Ident \"$\" 2..3\n"},
      {"i++", "PostIncDec \"++\" 0..3\n  operand: Ident \"i\" 0..1\n"},
      {"(1:2:3)",
       "Paren 0..7\n  inner: MinTypMax 1..6\n    min: Number \"1\" 1..2\n    typ: Number \"2\" 3..4\n"
       "    max: Number \"3\" 5..6\n"},
      {"(1:2)", "error: expected `:` (found \")\")"},
      {"a.$x", "error: expected identifier (found \"$x\")"},
      {"signed", "error: unexpected keyword `signed` in expression (found \"signed\")"},
      {"type(x)", "error: unexpected keyword `type` in expression (found \"type\")"},
      {"logic [7:0]",
       "Type 0..11\n  type: DataType name=\"logic\"\n    dim: Bounds 6..11\n      first: Number \"7\" 7..8\n"
       "      second: Number \"0\" 9..10\n"},
      {"\"s\\n\"", "StringLit \"\\\"s\\\\n\\\"\" 0..5\n"},
      {")", "error: expected expression (found \")\")"},
  };
  // Reads that stop early are rows too: their expected text ends in a "rest:" line, so a reader
  // that takes one token more than before makes the row fail.
  for (const Case& c : cases) EXPECT_EQ(expr_dump(c.source), c.expected) << c.source;
}

// Lists differ in what they let be empty. Call arguments may be left out, and a zero-width Empty
// holds the place so that later arguments keep their position. "{}" and "'{}" are accepted, but a
// stream needs an item, and a comma at the end of a pattern is an error.
TEST(ExprLists, ListsPatternsReplicationAndStreaming) {
  // In "f(a, , c)" the missing argument is 5..5, the offset of the second comma; in "f(a, )" it is
  // 5..5 as well, at the parenthesis. A brace directly after the first expression makes that
  // expression a count, so "'{w[0]{a}}" repeats a, and nothing may follow the repeated group:
  // "{4{a}, b}" fails at the comma.
  const std::vector<Case> cases = {
      {"f(a, , c)",
       "Call 0..9\n  callee: Ident \"f\" 0..1\n  arg: item 2..3\n    expr: Ident \"a\" 2..3\n"
       "  arg: item 5..5\n    expr: Empty 5..5\n  arg: item 7..8\n    expr: Ident \"c\" 7..8\n"},
      {"f(, b)",
       "Call 0..6\n  callee: Ident \"f\" 0..1\n  arg: item 2..2\n    expr: Empty 2..2\n"
       "  arg: item 4..5\n    expr: Ident \"b\" 4..5\n"},
      {"f(a, )",
       "Call 0..6\n  callee: Ident \"f\" 0..1\n  arg: item 2..3\n    expr: Ident \"a\" 2..3\n"
       "  arg: item 5..5\n    expr: Empty 5..5\n"},
      {"{}", "Concat 0..2\n"},
      {"{a, [1:2]}",
       "Concat 0..10\n  item: item 1..2\n    expr: Ident \"a\" 1..2\n  item: item 4..9\n"
       "    expr: ValueRange 4..9\n      lo: Number \"1\" 5..6\n      hi: Number \"2\" 7..8\n"},
      {"{4 {a}}",
       "Replication 0..7\n  count: Number \"4\" 1..2\n  item: item 4..5\n    expr: Ident \"a\" 4..5\n"},
      {"{// n\n4{a}}",
       "Replication 0..11\n  count: Number \"4\" 6..7\n  item: item 8..9\n    leading: comment \"// n\" "
       "1..5\n"
       "    expr: Ident \"a\" 8..9\n"},
      {"{4{a}, b}", "error: expected `}` (found \",\")"},
      {"'{}", "AssignPattern 0..3\n"},
      {"'{a: 1, default: 0}",
       "AssignPattern 0..19\n  entry: entry 2..6\n    key: Ident \"a\" 2..3\n    value: Number \"1\" 5..6\n"
       "  entry: entry 8..18\n    key: Ident \"default\" 8..15\n    value: Number \"0\" 17..18\n"},
      {"'{int: 0}",
       "AssignPattern 0..9\n  entry: entry 2..8\n    key: Type 2..5\n      type: DataType name=\"int\"\n"
       "    value: Number \"0\" 7..8\n"},
      {"'{a, b,}", "error: expected expression (found \"}\")"},
      {"'{4{a}}",
       "AssignPatternRepl 0..7\n  count: Number \"4\" 2..3\n  item: item 4..5\n    expr: Ident \"a\" 4..5\n"},
      {"'{w[0]{a}}",
       "AssignPatternRepl 0..10\n  count: Index 2..6\n    base: Ident \"w\" 2..3\n    index: Number \"0\" "
       "4..5\n"
       "  item: item 7..8\n    expr: Ident \"a\" 7..8\n"},
      {"'{ {a}, {b} }",
       "AssignPattern 0..13\n  entry: entry 3..6\n    value: Concat 3..6\n      item: item 4..5\n"
       "        expr: Ident \"a\" 4..5\n  entry: entry 8..11\n    value: Concat 8..11\n      item: item "
       "9..10\n"
       "        expr: Ident \"b\" 9..10\n"},
      {"'{n{a}, b}", "error: expected `}` (found \",\")"},
      {"{<< {a, b}}",
       "StreamConcat \"<<\" 0..11\n  item: item 5..6\n    expr: Ident \"a\" 5..6\n  item: item 8..9\n"
       "    expr: Ident \"b\" 8..9\n"},
      {"{>> byte {x}}",
       "StreamConcat \">>\" 0..13\n  slice: Type 4..8\n    type: DataType name=\"byte\"\n  item: item "
       "10..11\n"
       "    expr: Ident \"x\" 10..11\n"},
      {"{<< 8 {x}}",
       "StreamConcat \"<<\" 0..10\n  slice: Number \"8\" 4..5\n  item: item 7..8\n    expr: Ident \"x\" "
       "7..8\n"},
      {"{<< {}}", "error: expected expression (found \"}\")"},
      {"f(.a)", "error: expected `(` (found \")\")"},
      {"f(. 1)", "error: expected expression (found \".\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(expr_dump(c.source), c.expected) << c.source;
}

// The list reader takes its end token as an argument, so one reader can serve lists with different
// ends. Here that is the colon after case labels.
TEST(ExprLists, CaseLabelListStopsAtColon) {
  std::string out = run_reader("a, b : x", [](parser::Parser& p) {
    // The first item is read by the caller and handed over, and the returned list contains it: a
    // and b make a size of 2.
    auto first = p.parse_expr_item();
    auto list = p.parse_expr_list(first, ':');
    return std::to_string(list.size()) + "\n";
  });
  // The colon is not consumed; it shows as the rest and is left for whoever reads the case item.
  EXPECT_EQ(out, "2\nrest: :\n");
}

}  // namespace expr_test
}  // namespace vlog_parser
