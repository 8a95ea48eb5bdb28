// Clocking blocks: the reference form, event controls, signal groups with
// skews, default skews, comments and end labels.

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/tests/sv_item_fixture.h"

namespace vlog_parser {
namespace clocking_test {

using testing::check_dump_rows;
using testing::check_error_rows;
using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::tolerant_tree;

// Comments go to the nearest part that can hold them: the one after the header's ";" leads the
// first item, the one behind `a, b;` trails it, and the last one, with no item after it, belongs
// to the block's end.
TEST(Clocking, BlockWithItemsAndComments) {
  const std::string source =
      "clocking cb @(posedge clk); // h\n"
      "  input #1 a, b; // ab\n"
      "  // o\n"
      "  output negedge c;\n"
      "  // end\n"
      "endclocking : cb\n";
  // Signal group ranges stop before the ";": `input #1 a, b` is 35..48 and the semicolon sits at
  // 48. The block ends at 108 with its label, one short of the file because of the final newline.
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..109\n"
            "  item: Clocking 0..108\n"
            "    name: \"cb\" 9..11\n"
            "    event: List\n"
            "      entry: entry edge=\"posedge\"\n"
            "        expr: Ident \"clk\" 22..25\n"
            "    clocking_item: Signals \"input\" skew=\"#1\" 35..48\n"
            "      leading: comment \"// h\" 28..32\n"
            "      trailing: comment \"// ab\" 50..55\n"
            "      name: \"a\" 44..45\n"
            "      name: \"b\" 47..48\n"
            "    clocking_item: Signals \"output\" skew=\"negedge\" 65..81\n"
            "      leading: comment \"// o\" 58..62\n"
            "      name: \"c\" 80..81\n"
            "    end: comment \"// end\" 85..91\n"
            "    end_label: \"cb\" 106..108\n"
            "    has_body\n");
  // Four comments are spread over the block, and none may be reported as lost.
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

TEST(Clocking, Forms) {
  // The `has_body` line tells a full block from the reference form, which stops at its ";" so that
  // a following `wire w;` is a separate item. `@clk` dumps as Single and `@(posedge clk)` as List.
  // A default item may give the input skew, the output skew or both.
  check_dump_rows({
      // The reference form ends at its ";".
      {"default clocking cb;", {"  item: Clocking 0..20\n    default\n    name: \"cb\" 17..19\n"}},
      {"clocking cb; wire w;", {"  item: Clocking 0..12\n    name: \"cb\" 9..11\n  item: DataDecl 13..20\n"}},
      {"default clocking @(posedge clk); endclocking", {"    default\n    event: List\n", "    has_body\n"}},
      {"clocking @clk; endclocking", {"    event: Single\n      expr: Ident \"clk\" 10..13\n    has_body\n"}},
      {"clocking cb @(posedge clk); input a; endclocking", {"    clocking_item: Signals \"input\" 28..35\n"}},
      {"clocking cb @(posedge clk); inout edge d; input #1ns e; input #t f; endclocking",
       {"Signals \"inout\" skew=\"edge\"", "Signals \"input\" skew=\"#1ns\"",
        "Signals \"input\" skew=\"#t\""}},
      {"clocking cb @(posedge clk); default input #1 output #2; endclocking",
       {"    clocking_item: Default input=\"#1\" output=\"#2\" 28..54\n"}},
      {"clocking cb @(posedge clk); default output #0; endclocking",
       {"    clocking_item: Default output=\"#0\" 28..45\n"}},
      // The skew is the text written, "#" and the delay token joined.
      {"clocking cb @(posedge clk); input # 2 a; endclocking", {"Signals \"input\" skew=\"#2\""}},
  });
}

TEST(Clocking, Errors) {
  // The prefix is 28 characters long, so appended text begins at column 29. In `default;` the
  // semicolon is 7 characters further on, at column 36.
  const std::string head = "clocking cb @(posedge clk); ";
  // After `posedge` the next token must be a signal name, so a "#1" there is rejected. A skew
  // delay is a single token, which is why `#(2)` fails at its parenthesis.
  check_error_rows({
      {head + "default; endclocking",
       "parse error: 1:36: expected `input` or `output` after `default` (found \";\")"},
      {head + "default input; endclocking", "parse error: 1:42: expected a clocking skew (found \";\")"},
      {head + "input #(2) a; endclocking", "parse error: 1:36: expected a clocking skew delay (found \"(\")"},
      {head + "input posedge #1 a; endclocking", "parse error: 1:43: expected identifier (found \"#\")"},
      {head + "property p; endproperty endclocking",
       "parse error: 1:29: expected a clocking item (found \"property\")"},
      {head + "input a, ; endclocking", "parse error: 1:38: expected identifier (found \";\")"},
      {head + "input a endclocking", "parse error: 1:37: expected `;` (found \"endclocking\")"},
      {head + "input a;", "parse error: 1:37: expected `endclocking` (found \"<eof>\")"},
      {head + "endclocking :", "parse error: 1:42: expected identifier (found \"<eof>\")"},
      {"default clocking cb", "parse error: 1:20: expected `;` (found \"<eof>\")"},
  });
}

// The clocking block ends at 36, after its last item, and the diagnostic covers `endmodule` at
// 37..46. That keyword must be left unread when the block is closed, or the module would miss its
// own end and add a second diagnostic.
TEST(Clocking, TolerantMissingEndclocking) {
  std::string tree = tolerant_tree("module m; clocking cb @clk; input a; endmodule");
  EXPECT_NE(tree.find("    item: Clocking 10..36\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("diag: 1:38 37..46 expected `endclocking` (found \"endmodule\")\n"), std::string::npos)
      << tree;
  // The module still ends at its own keyword, with no further diagnostic.
  EXPECT_EQ(tree.find("diag:", tree.find("diag:") + 1), std::string::npos) << tree;
}

}  // namespace clocking_test
}  // namespace vlog_parser
