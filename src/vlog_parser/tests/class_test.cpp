// Classes: qualifiers and lifetime, parameter ports, the extends clause with
// parameter values, implemented interfaces, members and end labels.

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/tests/sv_item_fixture.h"

namespace vlog_parser {
namespace class_test {

using testing::check_dump_rows;
using testing::check_error_rows;
using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::tolerant_tree;

// Puts every optional part of a class header into one source, with a comment before each of the
// two "#" lists, so that an offset shifted by one part shows up in the parts after it.
TEST(Class, HeaderWithParametersBaseAndInterfaces) {
  const std::string source =
      "virtual class automatic C /* bp */ #(type T = int) extends p::B /* eb */ #(T, .W(8))"
      " implements I1, p::I2; endclass : C";
  // The extends entry has two ranges: 59..63 is the name `p::B` alone, and 51..84 runs from the
  // keyword to the end of the parameter list. A value given by position has an empty name with the
  // zero-width range 75..75, just before its expression.
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..119\n"
            "  item: Class 0..119\n"
            "    qualifier: \"virtual\"\n"
            "    lifetime: \"automatic\"\n"
            "    name: \"C\" 24..25\n"
            "    before_params: comment \"/* bp */\" 26..34\n"
            "    params: params 1\n"
            "    param: \"T\" name 42..43 37..49 type_param\n"
            "      type: DataType\n"
            "      default: Type 46..49\n"
            "        type: DataType name=\"int\"\n"
            "    extends: \"p::B\" base 59..63 51..84\n"
            "      before_params: comment \"/* eb */\" 64..72\n"
            "      params: 2\n"
            "        conn: \"\" name 75..75 75..76 comma\n"
            "          value: Ident \"T\" 75..76\n"
            "        conn: \"W\" name 79..80 78..83\n"
            "          value: Number \"8\" 81..82\n"
            "    implements: \"I1\" 96..98\n"
            "    implements: \"p::I2\" 100..105\n"
            "    end_label: \"C\" 118..119\n");
  // The dump could match while a comment is missing from both sides, so conservation is checked on
  // its own. An empty result means no comment was reported.
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

TEST(Class, HeaderEdgeCases) {
  // Rows list only the fragments that matter. In the conditional parameter list, `ifdef has index
  // 1 because one value precedes it, and `endif has index 2 because both do. The extends range is
  // 8..17 without a list and grows to 8..29 when `#(.*)` follows `a::b::B`.
  check_dump_rows({
      {"class C; endclass", {"  item: Class 0..17\n    name: \"C\" 6..7\n"}},
      {"class automatic C; endclass", {"    lifetime: \"automatic\"\n"}},
      {"static class C; endclass", {"    qualifier: \"static\"\n    name: \"C\" 13..14\n"}},
      // `#()` is an empty list; no "#" leaves it absent.
      {"class C #() extends B #(); endclass", {"    params: params 0\n", "      params: 0\n"}},
      {"class C extends B; endclass", {"    extends: \"B\" base 16..17 8..17\n"}},
      {"class C extends a::b::B #(.*); endclass",
       {"    extends: \"a::b::B\" base 16..23 8..29\n", "conn: \"*\""}},
      // A directive between the base's parameter values.
      {"class C extends B #(1,\n`ifdef X\n2\n`endif\n); endclass",
       {"      params: 2\n", "      directive: index 1\n", "      directive: index 2\n"}},
      // The comment after ")" is not filed into the list; it reaches the first member.
      {"class C extends B #(8) // note\n;\n  int x;\nendclass",
       {"    item: DataDecl 35..41\n      leading: comment \"// note\" 23..30\n"}},
      {"class C extends B #(8) // note\n;\nendclass", {"    end: comment \"// note\" 23..30\n"}},
  });
}

// One member of each kind, then an out-of-class body. The constraint is kept as raw text with its
// column, 3 here because of the two-blank indent. The extern task ends at its ";" at offset 159,
// which shows that no body is looked for. The last comment has no member after it and is filed
// under the class end.
TEST(Class, Members) {
  const std::string source =
      "class C;\n"
      "  rand bit [3:0] x;\n"
      "  constraint c { x inside {[0:3]}; }\n"
      "  local static int k;\n"
      "  function new(); super.new(); endfunction\n"
      "  extern virtual task run();\n"
      "  class Inner; endclass\n"
      "  // end\n"
      "endclass\n"
      "task C::run(); endtask\n";
  // `task C::run` stands outside the class, so it appears as a top-level item whose scope is "C";
  // its name range 210..213 covers only `run`.
  check_dump_rows(
      {{source,
        {"    item: DataDecl 11..28\n      qualifier: \"rand\"\n",
         "    item: Verbatim 31..65\n      text: raw \"constraint c { x inside {[0:3]}; }\" 31..65 col 3\n",
         "    item: DataDecl 68..87\n      qualifier: \"local\"\n      qualifier: \"static\"\n",
         "    item: Function 90..130\n      name: \"new\" 99..102\n",
         "    item: Task 133..159\n      qualifier: \"extern\"\n      qualifier: \"virtual\"\n",
         "    item: Class 162..183\n      name: \"Inner\" 168..173\n",
         "    end: comment \"// end\" 186..192\n",
         "  item: Task 202..224\n    scope: \"C\"\n    name: \"run\" 210..213\n"}}});
}

// A class whose qualifier stands in one arm of a conditional region is a
// class in both arms: the directives after the qualifier belong to its head.
TEST(Class, DirectivesBetweenQualifiersAndKeyword) {
  // The first directive comes before any qualifier, so it is an item of its own at 0..9. The
  // `endif comes after `virtual` and is kept inside the class with index 1, the number of
  // qualifiers already read. The class therefore starts at offset 10, on the qualifier, and not on
  // the `class` keyword at 25.
  const std::string source =
      "`ifndef D\nvirtual\n`endif\nclass c extends b;\nint x;\n"
      "function void f(); x = 1; endfunction\nendclass\n";
  const std::string expected =
      "SourceFile 0..98\n"
      "  item: Directive 0..9\n"
      "    text: raw \"`ifndef D\" 0..9 col 1\n"
      "  item: Class 10..97\n"
      "    qualifier: \"virtual\"\n"
      "    directive: index 1\n"
      "      text: raw \"`endif\" 18..24 col 1\n"
      "    name: \"c\" 31..32\n"
      "    extends: \"b\" base 41..42 33..42\n"
      "    item: DataDecl 44..50\n"
      "      type: DataType name=\"int\"\n"
      "      declarator: \"x\" name 48..49 48..49\n"
      "    item: Function 51..88\n"
      "      return_type: DataType name=\"void\"\n"
      "      name: \"f\" 65..66\n"
      "      port_parens\n"
      "      stmt: Assign 70..76\n"
      "        lhs: Ident \"x\" 70..71\n"
      "        op: \"=\"\n"
      "        rhs: Number \"1\" 74..75\n";
  // Both modes must give the same text. Were the directive to split the qualifier from its class,
  // either tree would differ in its items.
  EXPECT_EQ(strict_tree(source), expected);
  EXPECT_EQ(tolerant_tree(source), expected);  // no diagnostic
  // Indexes count qualifiers, not directives: `else and `endif after a lone `virtual` both have
  // index 1, while `ifdef and `endif on either side of `rand` have 1 and 2. The last row repeats
  // this for a variable, a method and a local variable, whose prefixes must follow the same rule.
  check_dump_rows({
      // The qualifier in the first arm and nothing in the other.
      {"`ifdef X\nvirtual\n`else\n`endif\nclass c; endclass\n",
       {"  item: Class 9..47\n    qualifier: \"virtual\"\n    directive: index 1\n"
        "      text: raw \"`else\" 17..22 col 1\n    directive: index 1\n"
        "      text: raw \"`endif\" 23..29 col 1\n    name: \"c\" 36..37\n"}},
      // Comments around a directive stay with it.
      {"`ifndef D\nvirtual // v\n/* before */ `endif // after\nclass c; endclass\n",
       {"    directive: index 1\n      text: raw \"`endif\" 36..42 col 14\n"
        "      leading: comment \"// v\" 18..22\n      leading: comment \"/* before */\" 23..35\n"
        "      trailing: comment \"// after\" 43..51\n    name: \"c\" 58..59\n"}},
      // Between two qualifiers, and any directive but an include.
      {"static\n`define W 8\nvirtual\nclass c; endclass\n",
       {"    qualifier: \"static\"\n    qualifier: \"virtual\"\n    directive: index 1\n"
        "      text: raw \"`define W 8\" 7..18 col 1\n"}},
      // Members: a variable, a method and a variable of the method.
      {"class k;\nprotected\n`ifdef Y\nrand\n`endif\nint y;\nvirtual\n`ifdef X\nprotected\n`endif\n"
       "function void f();\nstatic\n`ifdef Z\n`endif\nint q;\nendfunction\nendclass\n",
       {"    item: DataDecl 9..46\n      qualifier: \"protected\"\n      qualifier: \"rand\"\n"
        "      directive: index 1\n        text: raw \"`ifdef Y\" 19..27 col 1\n"
        "      directive: index 2\n        text: raw \"`endif\" 33..39 col 1\n",
        "    item: Function 47..141\n      qualifier: \"virtual\"\n      qualifier: \"protected\"\n"
        "      directive: index 1\n        text: raw \"`ifdef X\" 55..63 col 1\n"
        "      directive: index 2\n        text: raw \"`endif\" 74..80 col 1\n",
        "      stmt: DataDecl 100..129\n        qualifier: \"static\"\n        directive: index 1\n"
        "          text: raw \"`ifdef Z\" 107..115 col 1\n        directive: index 1\n"
        "          text: raw \"`endif\" 116..122 col 1\n        type: DataType name=\"int\"\n"}},
  });
}

// Positions are line and column, both counted from 1, and point at the token that was found. For
// `class C;` that is the end of file at column 9, one past the eight characters. The implements
// list must come after extends, and only one lifetime is accepted: a second one is read where the
// name should be.
TEST(Class, Errors) {
  check_error_rows({
      {"class C implements I extends B; endclass", "parse error: 1:22: expected `;` (found \"extends\")"},
      {"class C extends B #(1; endclass", "parse error: 1:22: expected `)` (found \";\")"},
      {"class C extends B # 1; endclass", "parse error: 1:21: expected `(` (found \"1\")"},
      {"class C extends; endclass", "parse error: 1:16: expected identifier (found \";\")"},
      {"class C implements I,; endclass", "parse error: 1:22: expected identifier (found \";\")"},
      {"class C; endclass :", "parse error: 1:20: expected identifier (found \"<eof>\")"},
      {"class C;", "parse error: 1:9: expected `endclass` (found \"<eof>\")"},
      {"class static automatic C; endclass", "parse error: 1:14: expected identifier (found \"automatic\")"},
  });
}

TEST(Class, TolerantBodyEndsAtModule) {
  // Strictly, a module is read like any other item of the body.
  check_dump_rows({{"class C; module m; endmodule endclass", {"    item: Module 9..28\n"}}});
  // The `endclass` is absent here. In tolerant mode the module keyword closes the class, which
  // ends at 15 after its last member, and the module is read as a separate item from 16. The
  // diagnostic covers `module` itself, at 16..22.
  std::string tree = tolerant_tree("class C; int x; module m; endmodule");
  EXPECT_NE(tree.find("  item: Class 0..15\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  item: Module 16..35\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("diag: 1:17 16..22 expected `endclass` (found \"module\")\n"), std::string::npos)
      << tree;
}

// Each "class C; " is 9 characters long, so the 65th class, the first beyond the limit of 64,
// starts at offset 64 * 9 = 576, which is column 577. Seventy levels are enough to pass the limit
// in either mode, and both must report the same place.
TEST(Class, NestedClassesShareTheDepthLimit) {
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "class C; ";
  for (int i = 0; i < 70; ++i) deep += "endclass ";
  EXPECT_EQ(strict_tree(deep), "error: parse error: 1:577: nesting too deep (limit 64) (found \"class\")\n");
  EXPECT_NE(tolerant_tree(deep).find("diag: 1:577 576..581 nesting too deep (limit 64)"), std::string::npos);
}

}  // namespace class_test
}  // namespace vlog_parser
