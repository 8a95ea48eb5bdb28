// The shared walkers: which nodes they reach and in which order.

#include "vlog_linter/visit.h"

#include <gtest/gtest.h>

#include "lint_fixture.h"

namespace vlog_linter::visit {
namespace visit_test {

using testing::Parsed;

// The source text of a node's range, up to its first line break.
std::string head(const std::string& text, ast::TextRange range) {
  // The range is half-open, so its length is end minus start.
  std::string s = text.substr(range.start, range.end - range.start);
  // Without a line break find() returns npos and substr() keeps the whole text. With one, a module
  // that spans many lines is represented by its header line alone, which keeps the expected lists
  // short.
  return s.substr(0, s.find('\n'));
}

// Shared by the item, statement and parameter port tests, so an edit here changes the expected
// lists of all three.
const char* kSource =
    "package p; parameter A = 1; function void f; x = 1; endfunction endpackage\n"
    "module m #(parameter W = 1, type T = int);\n"
    "  generate if (W) begin : g wire a; end else if (A) wire b; else begin wire c; end endgenerate\n"
    "  for (genvar i = 0; i < 2; i++) begin wire d; end\n"
    "  case (W) 1: wire e; default: wire f; endcase\n"
    "  always begin if (a) y = 1; else begin z = 2; end end\n"
    "  initial case (a) 1: p = 1; default: begin q = 2; end endcase\n"
    "  task t; #1 r = 1; endtask\n"
    "endmodule\n"
    "class C #(int N = 2); int k; endclass\n";

// A parent comes before its children, in source order. Branches of a generate construct are passed
// through without an entry of their own: after "wire a;" the walk goes straight to "wire b;",
// though that one sits under a nested else if. Header parameters and the statements inside
// processes are not items either.
TEST(Visit, ItemsPreOrder) {
  const Parsed p(kSource);
  std::vector<std::string> seen;
  items(p.parsed().file.items, [&](const ast::Item& item) { seen.push_back(head(p.text(), item.range)); });
  const std::vector<std::string> expected = {
      "package p; parameter A = 1; function void f; x = 1; endfunction endpackage",
      "parameter A = 1;",
      "function void f; x = 1; endfunction",
      "module m #(parameter W = 1, type T = int);",
      "generate if (W) begin : g wire a; end else if (A) wire b; else begin wire c; end endgenerate",
      "if (W) begin : g wire a; end else if (A) wire b; else begin wire c; end",
      "wire a;",
      "wire b;",
      "wire c;",
      "for (genvar i = 0; i < 2; i++) begin wire d; end",
      "wire d;",
      "case (W) 1: wire e; default: wire f; endcase",
      "wire e;",
      "wire f;",
      "always begin if (a) y = 1; else begin z = 2; end end",
      "initial case (a) 1: p = 1; default: begin q = 2; end endcase",
      "task t; #1 r = 1; endtask",
      "class C #(int N = 2); int k; endclass",
      "int k;",
  };
  EXPECT_EQ(seen, expected);
}

// Statements are reached through functions, tasks and processes alike, and a block is reported
// before its contents. A delay is a statement around another one, so "#1 r = 1;" is followed by "r
// = 1;".
TEST(Visit, AllStatementsPreOrder) {
  const Parsed p(kSource);
  std::vector<std::string> seen;
  walk_all_stmts(p.parsed().file.items, [&](const ast::Stmt& s) { seen.push_back(head(p.text(), s.range)); });
  const std::vector<std::string> expected = {
      "x = 1;",
      "begin if (a) y = 1; else begin z = 2; end end",
      "if (a) y = 1; else begin z = 2; end",
      "y = 1;",
      "begin z = 2; end",
      "z = 2;",
      "case (a) 1: p = 1; default: begin q = 2; end endcase",
      "p = 1;",
      "begin q = 2; end",
      "q = 2;",
      "#1 r = 1;",
      "r = 1;",
  };
  EXPECT_EQ(seen, expected);
}

// Each kind of statement holds an assignment to a name of its own, so a body that the walker fails
// to enter shows up as one missing letter. The assert has two, one for each branch.
TEST(Visit, StatementChildren) {
  const Parsed p(
      "module m; initial begin\n"
      "  fork a = 1; join\n"
      "  for (i = 0; i < 2; i++) b = 1;\n"
      "  while (x) c = 1;\n"
      "  do d = 1; while (x);\n"
      "  repeat (2) e = 1;\n"
      "  forever f = 1;\n"
      "  foreach (arr[i]) g = 1;\n"
      "  randcase 1: h = 1; endcase\n"
      "  l: k = 1;\n"
      "  wait (x) n = 1;\n"
      "  assert (x) o = 1; else q = 1;\n"
      "end endmodule\n");
  std::vector<std::string> assigns;
  walk_all_stmts(p.parsed().file.items, [&](const ast::Stmt& s) {
    // Keeps plain assignments only, which hides the enclosing statements. The loop header's i = 0
    // is not expected in the list: it is not reported as a statement of this kind.
    if (std::holds_alternative<ast::stmt::Assign>(s.kind)) assigns.push_back(head(p.text(), s.range));
  });
  const std::vector<std::string> expected = {"a = 1;", "b = 1;", "c = 1;", "d = 1;", "e = 1;", "f = 1;",
                                             "g = 1;", "h = 1;", "k = 1;", "n = 1;", "o = 1;", "q = 1;"};
  EXPECT_EQ(assigns, expected);
}

// Covers value and type parameters in the headers of modules and classes. The package's "parameter
// A" is a body item and not a port, so it must not appear.
TEST(Visit, ParamPorts) {
  const Parsed p(kSource);
  std::vector<std::string> seen;
  walk_param_ports(p.parsed().file.items, [&](const ast::ParamPort& port) { seen.emplace_back(port.name); });
  EXPECT_EQ(seen, (std::vector<std::string>{"W", "T", "N"}));
}

}  // namespace visit_test
}  // namespace vlog_linter::visit
