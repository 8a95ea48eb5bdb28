// Continuous assignments, generate constructs and the simple items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/tests/item_fixture.h"

namespace vlog_parser {
namespace generate_assign_test {

using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::tolerant_tree;

// One table row: a source text parsed by itself and fragments its dump must contain. The items
// stand at file level with no module around them, so offsets in the fragments count from the start
// of the text.
struct Row {
  std::string source;
  std::vector<std::string> lines;  // each must appear in the strict dump
};

// Fragments are searched as plain substrings, so neither their order nor extra lines in the dump
// are checked. A fragment ending in "\n" also pins the end of its dump line: "GenBlock 30..49\n"
// fails if a `begin` or a label follows the range.
void check_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // The result is either a dump or one text starting with "error:", which lets rows for failing
    // input share the table.
    std::string tree = strict_tree(row.source);
    for (const std::string& line : row.lines) {
      // EXPECT rather than ASSERT, so a missing fragment does not hide failures in later rows.
      EXPECT_NE(tree.find(line), std::string::npos) << row.source << "\nmissing: " << line << "\n" << tree;
    }
    // rfind with position 0 can match only at the very start, so this is a prefix test. A failed
    // parse has no tree in which comments could be looked up. Every other row gets the comment
    // check, even if its fragments name no comment.
    if (tree.rfind("error:", 0) != 0) {
      EXPECT_EQ(first_unconserved_comment(row.source, tree), "") << row.source;
    }
  }
}

// Ranges are half-open offsets. The item 0..52 includes its `;` but not the comment after it,
// while the pair 27..36 stops before its comma and the delay 25..26 leaves out the `#`. A comment
// after the comma on the same line belongs to the pair before it, not to `z`.
TEST(ContAssign, StrengthDelayAndPairs) {
  EXPECT_EQ(strict_tree("assign (strong0, weak1) #2 y = a & b, /* l */ z = c; // t\n"),
            "SourceFile 0..58\n"
            "  item: ContAssign 0..52\n"
            "    trailing: comment \"// t\" 53..57\n"
            "    strength: \"strong0\" \"weak1\"\n"
            "    delay: Number \"2\" 25..26\n"
            "    pair: 27..36\n"
            "      trailing: comment \"/* l */\" 38..45\n"
            "      lhs: Ident \"y\" 27..28\n"
            "      rhs: Binary \"&\" 31..36\n"
            "        lhs: Ident \"a\" 31..32\n"
            "        rhs: Ident \"b\" 35..36\n"
            "    pair: 46..51\n"
            "      lhs: Ident \"z\" 46..47\n"
            "      rhs: Ident \"c\" 50..51\n");
}

// A parenthesis after `assign` may open a strength or a parenthesized target: `(a) = b` gives a
// Paren, whereas `(strong0, x)` is an error at `x` because the first word was a strength. Errors
// give line and column counted from 1, so the 12 characters of "assign y = a" report the missing
// `;` at 1:13.
TEST(ContAssign, EdgeCases) {
  check_rows({
      {"assign y = a;", {"pair: 7..12\n", "lhs: Ident \"y\"", "rhs: Ident \"a\""}},
      {"assign (weak0, pull0) y = a;", {"strength: \"weak0\" \"pull0\""}},
      {"assign (strong0, x) y = a;", {"error: parse error: 1:18: expected a drive strength (found \"x\")"}},
      {"assign (strong0 weak1) y = a;", {"error: parse error: 1:17: expected `,` (found \"weak1\")"}},
      {"assign (a) = b;", {"lhs: Paren 7..10"}},
      {"assign {hi, lo} = sum;", {"lhs: Concat 7..15"}},
      {"assign #(1:2:3) y = a;", {"delay: Paren", "MinTypMax"}},
      {"assign y = /* c */ a;", {"around_eq: comment \"/* c */\" 11..18"}},
      {"assign y = a /* c */;", {"before_sep: comment \"/* c */\" 13..20"}},
      {"assign y /* c */ = a;", {"before_sep: comment \"/* c */\" 9..16"}},
      {"assign y = a, // t\n z = b;", {"trailing: comment \"// t\" 14..18"}},
      {"assign y = a", {"error: parse error: 1:13: expected `;` (found \"<eof>\")"}},
      {"assign y a;", {"error: parse error: 1:10: expected `=` (found \"a\")"}},
  });
}

// The chain is one GenIf whose branches are listed flat, not nested. A branch without `begin`
// still becomes a GenBlock, with the range of its single item. The else part 35..103 starts at its
// `if`, not at the `else` at 30, and a comment above `else` leads that part.
TEST(Generate, IfElseChain) {
  const std::string source =
      "if (W > 8) assign y = a;\n// c\nelse if (W > 4) begin : g\n  assign y = b;\nend : g\n"
      "// e\nelse assign y = c;\n";
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..104\n"
            "  item: GenIf 0..103\n"
            "    gen_if: 0..103\n"
            "      cond: Binary \">\" 4..9\n"
            "        lhs: Ident \"W\" 4..5\n"
            "        rhs: Number \"8\" 8..9\n"
            "      then: GenBlock 11..24\n"
            "        item: ContAssign 11..24\n"
            "          pair: 18..23\n"
            "            lhs: Ident \"y\" 18..19\n"
            "            rhs: Ident \"a\" 22..23\n"
            "      else: If 35..103\n"
            "        leading: comment \"// c\" 25..29\n"
            "      cond: Binary \">\" 39..44\n"
            "        lhs: Ident \"W\" 39..40\n"
            "        rhs: Number \"4\" 43..44\n"
            "      then: GenBlock 46..79 begin label=\"g\" 54..55 end_label=\"g\" 78..79\n"
            "        item: ContAssign 58..71\n"
            "          pair: 65..70\n"
            "            lhs: Ident \"y\" 65..66\n"
            "            rhs: Ident \"b\" 69..70\n"
            "      else: Block\n"
            "        leading: comment \"// e\" 80..84\n"
            "        block: GenBlock 90..103\n"
            "          item: ContAssign 90..103\n"
            "            pair: 97..102\n"
            "              lhs: Ident \"y\" 97..98\n"
            "              rhs: Ident \"c\" 101..102\n");
  // check_rows makes this check for its rows; a test that compares a whole dump has to call it
  // itself.
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

// In the nested `if` row the outer then block spans 7..46, the whole rest of the text, which shows
// that `else` binds to the inner `if`; bound to the outer one, the block would end at 27.
// Differing labels after `begin` and `end` are accepted even in strict mode, and `default` needs
// no colon. A comment with no item after it goes to the `end` slot of its construct.
TEST(Generate, EdgeCases) {
  check_rows({
      {"for (genvar i = 0; i < 4; i++) begin : g assign a[i] = b[i]; end : g",
       {"genvar\n", "step: PostIncDec \"++\"",
        "body: GenBlock 31..68 begin label=\"g\" 39..40 end_label=\"g\" 67..68"}},
      {"for (i = 0; i < N; i = i + 1) assign a[i] = b[i];",
       {"init_lhs: Ident \"i\"", "step: Assign \"=\"", "body: GenBlock 30..49\n"}},
      {"for (genvar i += 0; i < 4; i++) ;", {"error: parse error: 1:15: expected `=` (found \"+=\")"}},
      {"case (SEL) 0, 1: assign y = a; default assign y = b; endcase",
       {"case_item: 11..30\n", "label: item 11..12", "label: item 14..15", "case_item: 31..52 default"}},
      {"case (s) /* e */ endcase", {"item: GenCase", "end: comment \"/* e */\""}},
      {"case (s) 0: begin end // t\nendcase", {"trailing: comment \"// t\""}},
      {"generate endgenerate", {"item: Generate 0..20\n"}},
      {"generate wire w;\n/* e */ endgenerate", {"item: DataDecl 9..16", "end: comment \"/* e */\""}},
      {"if (a) begin : blk end : other", {"label=\"blk\"", "end_label=\"other\""}},
      {"if (a) if (b) assign y = c; else assign y = d;", {"      then: GenBlock 7..46\n", "else: Block"}},
      {"if (a) begin end", {"then: GenBlock 7..16 begin\n"}},
      {"generate", {"error: parse error: 1:9: expected `endgenerate` (found \"<eof>\")"}},
  });
  // A missing `end` before `endmodule` is recorded and the block stops there.
  EXPECT_EQ(tolerant_tree("module m; if (a) begin wire w; endmodule"),
            "SourceFile 0..40\n"
            "  item: Module 0..40\n"
            "    keyword: \"module\"\n"
            "    name: \"m\" 7..8\n"
            "    ports: Absent\n"
            "    item: GenIf 10..30\n"
            "      gen_if: 10..30\n"
            "        cond: Ident \"a\" 14..15\n"
            "        then: GenBlock 17..30 begin\n"
            "          item: DataDecl 23..30\n"
            "            net_type: \"wire\"\n"
            "            type: DataType\n"
            "            declarator: \"w\" name 28..29 28..29\n"
            "diag: 1:32 31..40 expected `end` (found \"endmodule\")\n");
}

TEST(SimpleItems, EdgeCases) {
  check_rows({
      {"`M (a,\n b);", {"item: MacroCall 0..11", "text: raw \"`M (a,\\n b)\" 0..10", "semicolon"}},
      {"`M\n", {"item: MacroCall 0..2\n"}},
      {"always_ff @(posedge clk) q <= d;", {"keyword: \"always_ff\"", "stmt: Timed 10..32"}},
      {"timeunit 1ns/1ps;", {"text: \"timeunit 1ns / 1ps\""}},
      {"timeunit 1ns", {"error: parse error: 1:13: expected `;` (found \"<eof>\")"}},
      {"defparam a.b = 1, c.d = 2;", {"target: Member \"b\"", "target: Member \"d\""}},
      {"genvar i, j;", {"name: \"i\" 7..8", "name: \"j\" 10..11"}},
      {"genvar;", {"error: parse error: 1:7: expected identifier (found \";\")"}},
      {"modport mp (input a, b, output c, import f);",
       {"modport: \"mp\" name 8..10 8..43\n", "port: \"input\" 12..22 comma", "port: \"output\" 24..32 comma",
        "port: \"import\" 34..42\n"}},
      {"modport m1 (input a), m2 (output b);", {"modport: \"m1\" name 8..10 8..20 comma", "modport: \"m2\""}},
      {"modport mp (.a(x));", {"error: parse error: 1:13: expected a modport port direction (found \".\")"}},
      {"modport mp (input a /* b */, output c // t\n);",
       {"before_sep: comment \"/* b */\"", "trailing: comment \"// t\""}},
      {"modport mp ();", {"modport: \"mp\" name 8..10 8..13\n"}},
      {"and (y, a, b);", {"gate: \"and\"", "instance: 4..13\n"}},
      {"nand #3 g1 (y, a, b), g2 (z, c, d);",
       {"delay: Number \"3\"", "instance: \"g1\" name 8..10 8..20 comma",
        "instance: \"g2\" name 22..24 22..34\n"}},
      {"bufif0 drv[7:0] (out, q, oe);", {"instance: \"drv\" name 7..10 7..28", "dim: Bounds 10..15"}},
      {"pullup (p);", {"gate: \"pullup\""}},
      {"property p; a |-> b; endproperty : p", {"text: raw \"property p; a |-> b; endproperty : p\" 0..36"}},
      {"property p; a;", {"error: parse error: 1:15: expected `endproperty` (found \"<eof>\")"}},
      {"bind top.dut checker_m chk (.a(a));", {"target: \"top.dut\" 5..12", "module: \"checker_m\""}},
      {"bind top /* c */ : i1, i2 /* d */ chk c1 (.a(b));",
       {"target: \"top\" 5..8", "instance: \"i1\" 19..21", "instance: \"i2\" 23..25",
        "before_instantiation: comment \"/* d */\""}},
      {"bind /* c */ top chk c1 ();", {"comments: comment \"/* c */\""}},
  });
  // An unclosed property in tolerant mode runs to the end of the text.
  EXPECT_EQ(tolerant_tree("property p; a;"),
            "SourceFile 0..14\n"
            "  item: Verbatim 0..14\n"
            "    text: raw \"property p; a;\" 0..14 col 1\n"
            "diag: 1:15 14..14 expected `endproperty` (found \"<eof>\")\n");
}

}  // namespace generate_assign_test
}  // namespace vlog_parser
