// Let declarations, and the constructs kept as written: constraints,
// covergroups, concurrent assertions and `with { ... }` blocks.

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/tests/sv_item_fixture.h"

namespace vlog_parser {
namespace let_verbatim_test {

using testing::check_dump_rows;
using testing::check_error_rows;
using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::tolerant_tree;

// The full dump covers a complete declaration, including the tree of its expression; the rows
// below it give just the fragments that differ. `port_parens` records that parentheses were
// written, which separates `let e() = 1;` from `let ok = 1;` even though neither has arguments. An
// argument's range runs from its direction to its default value: `input int x = 2` covers 6..21,
// while the name alone is 16..17.
TEST(Let, Declarations) {
  EXPECT_EQ(strict_tree("let max(a, b) = a > b ? a : b;"),
            "SourceFile 0..30\n"
            "  item: LetDecl 0..30\n"
            "    name: \"max\" 4..7\n"
            "    port_parens\n"
            "    arg: \"a\" name 8..9 8..9\n"
            "    arg: \"b\" name 11..12 11..12\n"
            "    expr: Ternary 16..29\n"
            "      cond: Binary \">\" 16..21\n"
            "        lhs: Ident \"a\" 16..17\n"
            "        rhs: Ident \"b\" 20..21\n"
            "      then: Ident \"a\" 24..25\n"
            "      else: Ident \"b\" 28..29\n");
  check_dump_rows({
      {"let ok = 1;", {"  item: LetDecl 0..11\n    name: \"ok\" 4..6\n    expr: Number \"1\" 9..10\n"}},
      {"let e() = 1;", {"    name: \"e\" 4..5\n    port_parens\n    expr:"}},
      // Arguments are read as for subroutines: directions, types and defaults.
      {"let f(input int x = 2, y) = x -> y;",
       {"    arg: \"x\" name 16..17 6..21 direction=\"input\"\n", "      default: Number \"2\" 20..21\n",
        "    arg: \"y\" name 23..24 23..24\n"}},
  });
  // Each row stops at a different required token: the name, the `=` and the final `;`.
  check_error_rows({
      {"let = 1;", "parse error: 1:5: expected identifier (found \"=\")"},
      {"let a(b) 1;", "parse error: 1:10: expected `=` (found \"1\")"},
      {"let a = 1", "parse error: 1:10: expected `;` (found \"<eof>\")"},
  });
}

// The captured text includes qualifiers such as `static` and a `;` after the closing brace. For
// the nested `if` row the brace depth runs 1, 2, 1, 2, 3, 2, 1, 0, and the item ends at offset 63,
// where it reaches 0, so `wire w;` is read as the next item.
TEST(Constraint, CapturedThroughTheMatchingBrace) {
  check_dump_rows({
      {"class C; constraint c; endclass",
       {"    item: Verbatim 9..22\n      text: raw \"constraint c;\" 9..22 col 10\n"}},
      {"class C; static constraint c { x < 4; }; endclass",
       {"      text: raw \"static constraint c { x < 4; };\" 9..40 col 10\n"}},
      // Nested `if { ... }` blocks end at the outer "}".
      {"constraint c { if (m) { x == 1; } else { if (n) { x == 2; } } } wire w;",
       {"  item: Verbatim 0..63\n", "  item: DataDecl 64..71\n"}},
      // A "'{" pattern counts as an opening brace, so its "}" does not end the body.
      {"constraint c { x == '{1, 2}[0]; y inside {[0:3]}; } wire w;",
       {"    text: raw \"constraint c { x == '{1, 2}[0]; y inside {[0:3]}; }\" 0..51 col 1\n",
        "  item: DataDecl 52..59\n"}},
      // Comments inside stay in the text; the one after it on its line is attached.
      {"constraint c { // in\n  x < 4; /* in */ } // after\nwire w;",
       {"  item: Verbatim 0..40\n    trailing: comment \"// after\" 41..49\n"}},
      {"extern constraint c;", {"    text: raw \"extern constraint c;\" 0..20 col 1\n"}},
  });
  // In the second row the one `}` closes the pattern, leaving the body open to the end of the
  // text. The trailing space counts: 29 characters put the error at column 30.
  check_error_rows({
      {"constraint c { x < 4;", "parse error: 1:22: expected `}` (found \"<eof>\")"},
      {"constraint c { x == '{1, 2}; ", "parse error: 1:30: expected `}` (found \"<eof>\")"},
      {"constraint { x < 4; }", "parse error: 1:12: expected identifier (found \"{\")"},
      {"constraint c x < 4;", "parse error: 1:14: expected `{` (found \"x\")"},
  });
}

// Here the braces belong to an expression inside a function body, not to an item. The raw block
// must end at its own `}` so that the `)` and `;` of the call remain for the statement around it.
TEST(Constraint, WithBlockHoldingAPattern) {
  const std::string source =
      "function void f();\n"
      "  void'(obj.randomize() with { x == '{1, 2}[0]; if (m) { y == 1; } });\n"
      "endfunction\n";
  std::string tree = strict_tree(source);
  EXPECT_NE(tree.find("block: raw \"{ x == '{1, 2}[0]; if (m) { y == 1; } }\" 48..87 col 30\n"),
            std::string::npos)
      << tree;
  EXPECT_EQ(first_unconserved_comment(source, tree), "");
}

// The end is found by the keyword `endgroup`, not by counting braces, and an optional `: name` is
// taken with it. A comment after the label stays outside the raw text and is attached as trailing.
TEST(Covergroup, CapturedThroughEndgroup) {
  check_dump_rows({
      {"covergroup cg with function sample(int v); coverpoint v; endgroup : cg // t\nwire w;",
       {"  item: Verbatim 0..70\n    trailing: comment \"// t\" 71..75\n",
        "    text: raw \"covergroup cg with function sample(int v); coverpoint v; endgroup : cg\" 0..70 col "
        "1\n"}},
      // Inner brackets are not counted; a ";" after the label is kept.
      {"class C; covergroup cg @(posedge clk); coverpoint x { bins b[] = {[0:3]}; } endgroup; endclass",
       {"      text: raw \"covergroup cg @(posedge clk); coverpoint x { bins b[] = {[0:3]}; } endgroup;\" "
        "9..85 col 10\n"}},
      {"class C; local covergroup cg; endgroup endclass",
       {"      text: raw \"local covergroup cg; endgroup\""}},
  });
  // Once the `:` has been read, a name is required, so the end of the text right after it is an
  // error.
  check_error_rows({
      {"covergroup cg; coverpoint x;", "parse error: 1:29: expected `endgroup` (found \"<eof>\")"},
      {"covergroup cg; endgroup :", "parse error: 1:26: expected identifier (found \"<eof>\")"},
  });
  // Tolerantly the text runs to the end, swallowing later items.
  std::string tree = tolerant_tree("covergroup cg; // c\nwire w; endmodule");
  // The item is still a Verbatim one and not Unparsed, although a diagnostic goes with it. Its
  // range 0..37 covers the whole text, and the diagnostic has an empty range at that end.
  EXPECT_NE(tree.find("  item: Verbatim 0..37\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("diag: 2:18 37..37 expected `endgroup` (found \"<eof>\")\n"), std::string::npos)
      << tree;
}

// An assertion runs through its pass action and its `else` action. A `;` inside a `begin` block
// does not end it, so the second row reaches the last `end` at 60. A macro use as an action needs
// no `;`, but one that follows is included (46), and an `else` after a macro still belongs to the
// same assertion. Without that rule for macros, the following `if`, `wire` or `endmodule` would be
// read as part of the action.
TEST(Assertion, ItemsCapturedWhole) {
  check_dump_rows({
      {"a1: assert property (req |-> ack) else $error(\"no ack\"); // t",
       {"  item: Verbatim 0..56\n    trailing: comment \"// t\" 57..61\n"}},
      {"assert property (p) begin ok = 1; end else begin ok = 0; end\nwire w;",
       {"  item: Verbatim 0..60\n", "  item: DataDecl 61..68\n"}},
      {"module m; assert property (@(posedge c) x == '{1,2}) else $error; endmodule",
       {"    item: Verbatim 10..65\n"}},
      {"cover property (p) $display(\"hit\");", {"  item: Verbatim 0..35\n"}},
      // An action that is a macro use ends at it, with or without its ";".
      {"a1: assert property (p) else `ERR(a1)\nif (1) begin : g\n  wire w;\nend",
       {"  item: Verbatim 0..37\n", "  item: GenIf 38.."}},
      {"a1: assert property (p) else `ERR (a1)\nwire w;",
       {"  item: Verbatim 0..38\n", "  item: DataDecl 39..46\n"}},
      {"a1: assert property (p) `OK(a1) else `ERR(a1);\nwire w;",
       {"  item: Verbatim 0..46\n", "  item: DataDecl 47..54\n"}},
      {"module m; a1: assert property (p) else `ERR(a1) endmodule", {"    item: Verbatim 10..47\n"}},
  });
}

}  // namespace let_verbatim_test
}  // namespace vlog_parser
