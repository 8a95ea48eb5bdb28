/*
 * Runs single parser readers on short fragments and compares the outcome with exact text. For the
 * tables, a small helper pairs one reader with its dump function and hands both to `run_reader`,
 * whose result is the dump followed by a "rest:" line with the first unread token, or an "error:"
 * line if the reader fails. Input that is read to its end has no "rest:" line. The lookahead tests
 * use a `ParserRun` instead, because they check a returned bool or token index and not a tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/tests/parser_fixture.h"

namespace vlog_parser {
namespace types_timing_test {

using testing::run_reader;

// `expected` is the complete output, indentation and final line feed included, so a change to the
// dump format breaks rows even when parsing is unchanged.
struct Case {
  std::string source;
  std::string expected;
};

// The type is optional for this reader: on `a = b;` it succeeds with an empty DataType and leaves
// `a` unread, where a required type would be an error.
std::string type_dump(const std::string& source) {
  return run_reader(source, [](parser::Parser& p) { return dump::data_type(p.parse_opt_data_type()); });
}

TEST(DataTypes, Table) {
  // Ranges are byte offsets with an exclusive end: in `signed [7:0] x` the bracket opens at 7 and
  // closes at 11, so the dimension is 7..12. A name counts as a type only if a declarator follows,
  // which is why `f(x);` and `a.b = c;` consume nothing. Dimensions after an enum body are left to
  // the caller, hence "rest: [".
  const std::vector<Case> cases = {
      {"int unsigned x", "DataType name=\"int\" signing=\"unsigned\"\nrest: x\n"},
      {"signed [7:0] x",
       "DataType signing=\"signed\"\n  dim: Bounds 7..12\n    first: Number \"7\" 8..9\n"
       "    second: Number \"0\" 10..11\nrest: x\n"},
      {"logic [] [*] [$] [7] x",
       "DataType name=\"logic\"\n  dim: Unsized 6..8\n  dim: Wildcard 9..12\n  dim: Bounds 13..16\n"
       "    first: Ident \"$\" 14..15\n  dim: Bounds 17..20\n    first: Number \"7\" 18..19\nrest: x\n"},
      {"pkg::cfg_t #(8) [1:0] c",
       "DataType name=\"pkg::cfg_t\"\n  dim: Bounds 16..21\n    first: Number \"1\" 17..18\n"
       "    second: Number \"0\" 19..20\n  params: raw \"#(8)\" 11..15 col 12\nrest: c\n"},
      {"pkg :: t x", "DataType name=\"pkg::t\"\nrest: x\n"},
      {"virtual bus_if vif", "DataType virtual name=\"bus_if\"\nrest: vif\n"},
      {"virtual interface bus_if vif", "DataType virtual interface name=\"bus_if\"\nrest: vif\n"},
      {"a = b;", "DataType\nrest: a\n"},
      {"f(x);", "DataType\nrest: f\n"},
      {"a.b = c;", "DataType\nrest: a\n"},
      {"enum logic [1:0] {A, B} [3:0] x;",
       "DataType\n  extra: Enum\n    base: DataType name=\"logic\"\n      dim: Bounds 11..16\n"
       "        first: Number \"1\" 12..13\n        second: Number \"0\" 14..15\n"
       "    member: \"A\" name 18..19 18..19 comma\n    member: \"B\" name 21..22 21..22\nrest: [\n"},
      {"struct packed signed { logic a; struct { int b; } c; } s",
       "DataType\n  extra: Struct \"struct\" packed signing=\"signed\"\n    member: 23..31\n"
       "      type: DataType name=\"logic\"\n      declarator: \"a\" name 29..30 29..30\n    member: 32..52\n"
       "      type: DataType\n        extra: Struct \"struct\"\n          member: 41..47\n"
       "            type: DataType name=\"int\"\n            declarator: \"b\" name 45..46 45..46\n"
       "      declarator: \"c\" name 50..51 50..51\nrest: s\n"},
      {"logic [i+:4] x", "error: expected `]` (found \"+:\")"},
      {"logic [:3] x", "error: expected expression (found \":\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(type_dump(c.source), c.expected) << c.source;
}

TEST(DataTypes, TypeRefAndTypeExpr) {
  EXPECT_EQ(run_reader("my_t {", [](parser::Parser& p) { return dump::data_type(p.parse_type_ref()); }),
            "DataType name=\"my_t\"\nrest: {\n");
  // Unlike the optional reader, this one must find a type, so a lone `)` is an error and not an
  // empty DataType.
  EXPECT_EQ(run_reader(")", [](parser::Parser& p) { return dump::expr(*p.parse_type_expr()); }),
            "error: expected identifier (found \")\")");
  // Twelve characters cover "Type 0..11", the line feed and one space of indentation. That pins
  // the node, its range and the presence of a child, without repeating the child's layout.
  EXPECT_EQ(run_reader("logic [3:0]", [](parser::Parser& p) { return dump::expr(*p.parse_type_expr()); })
                .substr(0, 12),
            "Type 0..11\n ");
}

// The answer is true for a type name, an optional parenthesised `#(...)`, any number of closed
// dimensions and then a second name. `a # 5 b` fails for want of parentheses, and `a [1] [2`
// because its last bracket never closes.
TEST(DataTypes, AtTypedDeclaratorTable) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"word_t w", true},
      {"pkg::word_t [3:0] w", true},
      {"fifo #(.DEPTH(4)) f", true},
      {"mod u1", true},
      {"a::b c", true},
      {"a # 5 b", false},
      {"a [", false},
      {"a [1] [2", false},
      {"a = b", false},
      {"a #(x", false},
      {"a [1][2] b", true},
      {"a", false},
      {"a #(f(1), (2)) [3] b", true},
  };
  for (const auto& [source, expected] : cases) {
    testing::ParserRun run(source);
    EXPECT_EQ(run.p().at_typed_declarator(), expected) << source;
    // The question is pure lookahead: whichever way it is answered, the parser must still stand at
    // the first token.
    EXPECT_EQ(run.p().pos(), 0u) << source;
  }
}

TEST(DataTypes, ScanMatching) {
  testing::ParserRun run("( a [ ( ) ] ) x (");
  // The result is the index just past the matching closer. Tokens count from 0, so the outer `)`
  // is 6 and the answer 7.
  EXPECT_EQ(run.p().scan_matching(0, '(', ')'), 7u);
  EXPECT_EQ(run.p().scan_matching(2, '[', ']'), 6u);
  EXPECT_EQ(run.p().scan_matching(8, '(', ')'), 9u);  // unmatched: the Eof token
  // A start beyond the last token comes back unchanged.
  EXPECT_EQ(run.p().scan_matching(99, '(', ')'), 99u);
  EXPECT_EQ(run.p().scan_matching(1, '(', ')'), 5u);  // plain walk from a non-opener
}

// Short spans are walked and long ones looked up in the bracket table: both
// must give the same answers, nested spans of every length included.
TEST(DataTypes, ScanMatchingOverLongSpans) {
  for (std::size_t inner : {10u, 63u, 64u, 65u, 200u}) {
    // "( [ a , a , ... ] ( ) ) x [": indexes are counted token by token.
    std::string source = "( [";
    for (std::size_t i = 0; i < inner; ++i) source += " a ,";
    source += " ] ( ) ) x [";
    // Two openers and two tokens per element precede the `]`. With 10 elements it is token 22, the
    // inner pair is 23 and 24, the outer `)` is 25, and the unmatched `[` is 27 with Eof at 28.
    const std::size_t close_bracket = 2 + 2 * inner;
    testing::ParserRun run(source);
    EXPECT_EQ(run.p().scan_matching(0, '(', ')'), close_bracket + 4) << inner;
    EXPECT_EQ(run.p().scan_matching(1, '[', ']'), close_bracket + 1) << inner;
    EXPECT_EQ(run.p().scan_matching(close_bracket + 1, '(', ')'), close_bracket + 3) << inner;
    EXPECT_EQ(run.p().scan_matching(close_bracket + 5, '[', ']'), close_bracket + 6) << inner;  // unmatched
    // The length is one less than the position of `]` because the slice starts at 2, which makes
    // it end just after that bracket.
    const std::string dims = source.substr(2, source.find(']') - 1);  // "[ a , ... ]"
    testing::ParserRun declarator("t " + dims + " " + dims + " v");
    EXPECT_TRUE(declarator.p().at_typed_declarator()) << inner;
    // The extra `[` encloses the second group and is never closed, so the scan runs to the end
    // without finding a declarator name.
    testing::ParserRun unclosed("t " + dims + " [" + dims + " v");
    EXPECT_FALSE(unclosed.p().at_typed_declarator()) << inner;
  }
}

std::string delay_dump(const std::string& source) {
  return run_reader(source, [](parser::Parser& p) { return dump::expr(*p.parse_delay_value()); });
}

std::string sens_dump(const std::string& source) {
  return run_reader(source, [](parser::Parser& p) { return dump::sens_list(p.parse_sens_list()); });
}

TEST(Timing, DelayValues) {
  // The text starts after the `#`. One value is read, so `(1, 2)` fails at the comma, while the
  // colons of `(1:2:3)` form a single MinTypMax inside the parentheses.
  const std::vector<Case> cases = {
      {"10", "Number \"10\" 0..2\n"},
      {"delay", "Ident \"delay\" 0..5\n"},
      {"(a + b)",
       "Paren 0..7\n  inner: Binary \"+\" 1..6\n    lhs: Ident \"a\" 1..2\n    rhs: Ident \"b\" 5..6\n"},
      {"(1:2:3)",
       "Paren 0..7\n  inner: MinTypMax 1..6\n    min: Number \"1\" 1..2\n    typ: Number \"2\" 3..4\n"
       "    max: Number \"3\" 5..6\n"},
      {"(1, 2)", "error: expected `)` (found \",\")"},
      {"1 x", "Number \"1\" 0..1\nrest: x\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(delay_dump(c.source), c.expected) << c.source;
}

TEST(Timing, EventControls) {
  const std::vector<Case> cases = {
      {"clk", "Single\n  expr: Ident \"clk\" 0..3\n"},
      {"top.u1.ev",
       "Single\n  expr: Member \"ev\" 0..9\n    base: Member \"u1\" 0..6\n      base: Ident \"top\" 0..3\n"},
      {"(clk)", "List\n  entry: entry\n    expr: Ident \"clk\" 1..4\n"},
      {"*", "Star\n"},
      {"(*)", "Star\n"},
      {"( /* all */ * )", "Star\n  open: comment \"/* all */\" 2..11\n"},
      {"(\n// all\n* /* e */ )",
       "Star\n  open: comment \"// all\" 2..8\n  end: comment \"/* e */\" 11..18\n"},
      {"(posedge clk or negedge rst_n)",
       "List\n  entry: entry edge=\"posedge\"\n    expr: Ident \"clk\" 9..12\n"
       "  entry: entry sep=or edge=\"negedge\"\n    expr: Ident \"rst_n\" 24..29\n"},
      {"(a, b or c)",
       "List\n  entry: entry\n    expr: Ident \"a\" 1..2\n  entry: entry sep=comma\n    expr: Ident \"b\" "
       "4..5\n"
       "  entry: entry sep=or\n    expr: Ident \"c\" 9..10\n"},
      {"(a /* x */ , b)",
       "List\n  entry: entry\n    before_sep: comment \"/* x */\" 3..10\n    expr: Ident \"a\" 1..2\n"
       "  entry: entry sep=comma\n    expr: Ident \"b\" 13..14\n"},
      {"(posedge clk iff en)", "error: expected `)` (found \"iff\")"},
      {"posedge clk", "error: expected `(` (found \"posedge\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(sens_dump(c.source), c.expected) << c.source;
}

}  // namespace types_timing_test
}  // namespace vlog_parser
