// Functions and tasks: qualifiers, lifetimes, return types, scoped names,
// formal arguments with their comments, bodies, prototypes and DPI imports.

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/tests/sv_item_fixture.h"

namespace vlog_parser {
namespace subroutine_test {

using testing::check_dump_rows;
using testing::check_error_rows;
using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::tolerant_tree;

TEST(Subroutine, FunctionWithArgumentsAndBody) {
  const std::string source =
      "function automatic int f(input int a = 5, b, output logic [3:0] c [2]); // h\n"
      "  return a;\n"
      "  // last\n"
      "endfunction : f;\n";
  // Ranges are half-open offsets: the function ends at 115, after the ";" that follows its end
  // label, and the file at 116, after the newline. An argument's range runs from its direction to
  // its default or last dimension, so "a" is 25..40. "b" shows no direction or type, because the
  // tree records what is written and doesn't copy them from "a". "// h" sits on the header line
  // yet leads the first statement, while "// last" has no statement after it and goes to the end.
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..116\n"
            "  item: Function 0..115\n"
            "    lifetime: \"automatic\"\n"
            "    return_type: DataType name=\"int\"\n"
            "    name: \"f\" 23..24\n"
            "    port_parens\n"
            "    arg: \"a\" name 35..36 25..40 direction=\"input\"\n"
            "      type: DataType name=\"int\"\n"
            "      default: Number \"5\" 39..40\n"
            "    arg: \"b\" name 42..43 42..43\n"
            "    arg: \"c\" name 64..65 45..69 direction=\"output\"\n"
            "      type: DataType name=\"logic\"\n"
            "        dim: Bounds 58..63\n"
            "          first: Number \"3\" 59..60\n"
            "          second: Number \"0\" 61..62\n"
            "      dim: Bounds 66..69\n"
            "        first: Number \"2\" 67..68\n"
            "    stmt: Return 79..88\n"
            "      leading: comment \"// h\" 72..76\n"
            "      value: Ident \"a\" 86..87\n"
            "    end: comment \"// last\" 91..98\n"
            "    end_label: \"f\" 113..114\n"
            "    semicolon\n");
  // An empty string is the passing result. The source is parsed a second time, and its dump is
  // compared with the text for comments that went missing.
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

// Rows give fragments of a dump, so what a fragment leaves out isn't checked: the "new" row, for
// one, doesn't mention its argument. Position decides how "static" is read: before "function" it
// is a qualifier, after it a lifetime. Two lifetimes in a row are both kept, in source order.
// "pure virtual" and "extern" headers end at their ";" as prototypes, with no end keyword.
TEST(Subroutine, HeaderForms) {
  check_dump_rows({
      // An identifier followed by ";" or "(" is the name, not a return type.
      {"function f; endfunction", {"  item: Function 0..23\n    name: \"f\" 9..10\n"}},
      {"function new(int a); endfunction", {"    name: \"new\" 9..12\n    port_parens\n"}},
      {"function automatic static int f(); endfunction",
       {"    lifetime: \"automatic\"\n    lifetime: \"static\"\n    return_type: DataType name=\"int\"\n"}},
      {"static function int f(); endfunction",
       {"    qualifier: \"static\"\n    return_type: DataType name=\"int\"\n"}},
      {"pure virtual function void f(int a);",
       {"    qualifier: \"pure\"\n    qualifier: \"virtual\"\n    return_type: DataType name=\"void\"\n",
        "    arg: \"a\" name 33..34 29..34\n", "    prototype\n"}},
      {"extern task t(input int a);", {"  item: Task 0..27\n    qualifier: \"extern\"\n", "    prototype\n"}},
      // `virtual` alone reads a body; the ";" after the end keyword is kept.
      {"virtual function void f(); endfunction;", {"  item: Function 0..39\n", "    semicolon\n"}},
      {"task t(); endtask : t", {"    name: \"t\" 5..6\n    port_parens\n    end_label: \"t\" 20..21\n"}},
      {"function int unsigned [1:0] g(); endfunction",
       {"    return_type: DataType name=\"int\" signing=\"unsigned\"\n"}},
  });
}

TEST(Subroutine, OutOfBodyDefinitions) {
  check_dump_rows({
      {"function void A::B::m(); endfunction",
       {"    return_type: DataType name=\"void\"\n    scope: \"A::B\"\n    name: \"m\" 20..21\n"}},
      // With no return type the scoped name is the method's.
      {"function C::f(); endfunction", {"    scope: \"C\"\n    name: \"f\" 12..13\n"}},
      {"function C::T C::f(); endfunction",
       {"    return_type: DataType name=\"C::T\"\n    scope: \"C\"\n    name: \"f\" 17..18\n"}},
      {"function C :: new(); endfunction", {"    scope: \"C\"\n    name: \"new\" 14..17\n"}},
      {"task C::t(); endtask : t", {"  item: Task 0..24\n    scope: \"C\"\n    name: \"t\" 8..9\n"}},
      // A prototype in the class and its definition outside.
      {"class C;\n  extern function int g(int a);\nendclass\nfunction int C::g(int a);\n  return "
       "a;\nendfunction\n",
       {"    item: Function 11..40\n      qualifier: \"extern\"\n", "      prototype\n",
        "  item: Function 50..99\n    return_type: DataType name=\"int\"\n    scope: \"C\"\n    name: \"g\" "
        "66..67\n"}},
  });
}

TEST(Subroutine, ArgumentComments) {
  const std::string source =
      "task t( // open\n  input a /* b */, // c\n  const ref int b = 1 // d\n); endtask";
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..77\n"
            "  item: Task 0..77\n"
            "    name: \"t\" 5..6\n"
            "    port_parens\n"
            "    arg: \"a\" name 24..25 18..25 direction=\"input\"\n"
            "      leading: comment \"// open\" 8..15\n"
            "      before_sep: comment \"/* b */\" 26..33\n"
            "      trailing: comment \"// c\" 35..39\n"
            "    arg: \"b\" name 56..57 42..61 direction=\"const ref\"\n"
            "      trailing: comment \"// d\" 62..66\n"
            "      type: DataType name=\"int\"\n"
            "      default: Number \"1\" 60..61\n");
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

// The linkage string is stored with its quotes, hence the doubly escaped text in the expected
// rows. The C name is a nested line with its own range, 20..23 for "c_f". Both functions and tasks
// can be imported, and the row for "h" shows that the argument list may be left out.
TEST(Subroutine, DpiImports) {
  check_dump_rows({
      {"import \"DPI-C\" context function int f(int a);",
       {"  item: Function 0..45\n",
        "    dpi: linkage=\"\\\"DPI-C\\\"\" property=\"context\"\n    prototype\n"}},
      // `context` followed by "=" is the C name.
      {"import \"DPI-C\" context = function void g();",
       {"    dpi: linkage=\"\\\"DPI-C\\\"\"\n      c_name: \"context\" 15..22\n    prototype\n"}},
      {"import \"DPI-C\" pure c_f = function real f(real x);",
       {"    dpi: linkage=\"\\\"DPI-C\\\"\" property=\"pure\"\n      c_name: \"c_f\" 20..23\n"}},
      {"import \"DPI-C\" task t();",
       {"  item: Task 0..24\n    name: \"t\" 20..21\n", "    dpi: linkage=\"\\\"DPI-C\\\"\"\n"}},
      {"import \"DPI\" function void h;",
       {"    name: \"h\" 27..28\n    dpi: linkage=\"\\\"DPI\\\"\"\n    prototype\n"}},
      // An import never reads a body: the next item follows its ";".
      {"import \"DPI-C\" function void f(); wire w;",
       {"  item: Function 0..33\n", "  item: DataDecl 34..41\n"}},
  });
}

// Positions are line:column counted from 1, so the "const" at offset 16 is reported at 1:17. At
// end of input the column is one past the last character: "function void f();" has 18 characters
// and fails at 1:19. "const" is refused here without "ref", though "const ref" is accepted as a
// direction in the comment test. A ":" after the end keyword must be followed by a label.
TEST(Subroutine, Errors) {
  check_error_rows({
      {"function void f(const int a); endfunction",
       "parse error: 1:17: expected identifier (found \"const\")"},
      {"function void f(int a, ); endfunction", "parse error: 1:24: expected identifier (found \")\")"},
      {"function void f(input var logic a); endfunction",
       "parse error: 1:23: expected identifier (found \"var\")"},
      {"function void f((* a *) int b); endfunction",
       "parse error: 1:17: expected identifier (found \"(* a *)\")"},
      {"function void f(int a; endfunction", "parse error: 1:22: expected `)` (found \";\")"},
      {"function void f() endfunction", "parse error: 1:19: expected `;` (found \"endfunction\")"},
      {"function void f();", "parse error: 1:19: expected `endfunction` (found \"<eof>\")"},
      {"task t; endtask :", "parse error: 1:18: expected identifier (found \"<eof>\")"},
      {"function void A::; endfunction", "parse error: 1:18: expected identifier (found \";\")"},
      {"import \"DPI-C\" void f();", "parse error: 1:16: expected `function` (found \"void\")"},
  });
}

TEST(Subroutine, TolerantMissingEndKeyword) {
  std::string tree = tolerant_tree("module m;\n  function void f();\n    x = 1;\nendmodule\n");
  // The function closes at 41, the end of its last statement, so "endmodule" at 42 stays outside
  // its range.
  EXPECT_NE(tree.find("    item: Function 12..41\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("      stmt: Assign 35..41\n"), std::string::npos) << tree;
  // Diagnostics are part of the dump text. This one gives line and column, then the range 42..51
  // of the token found in place of the end keyword.
  EXPECT_NE(tree.find("diag: 4:1 42..51 expected `endfunction` (found \"endmodule\")\n"), std::string::npos)
      << tree;
  // A bad statement inside the body is recovered at the statement level.
  tree = tolerant_tree("task t; x = ; y = 1; endtask");
  // Only "x = ;" becomes Unparsed, up to and including its ";" at 13. Parsing resumes at 14, so "y
  // = 1;" is still an ordinary assignment.
  EXPECT_NE(tree.find("    stmt: Unparsed 8..13\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("    stmt: Assign 14..20\n"), std::string::npos) << tree;
}

}  // namespace subroutine_test
}  // namespace vlog_parser
