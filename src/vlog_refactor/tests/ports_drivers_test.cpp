// What counts as driving a signal when a new output is to be tied to it, and
// which way a module's ports point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_refactor/ports/directions.h"
#include "vlog_refactor/ports/drivers.h"
#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {
namespace ports_drivers_test {

using scope::Source;

// What drives `x` in `module top(input logic a, output logic o); BODY
// endmodule`, standing in top.sv beside `others` (and, outside the project,
// `outside`), as a note names it; empty when nothing does.
std::string driver_of_x(const std::string& body, std::vector<Source> others,
                        const std::vector<Source>& outside = {}) {
  others.emplace_back("top.sv", "module top(input logic a, output logic o);\n  " + body + "\nendmodule\n");
  const std::vector<scope::FileText> texts = scope::file_texts(others);
  const std::vector<scope::FileText> outside_texts = scope::file_texts(outside);
  scope::Scope scope = scope::Scope::build(scope::Project{texts, nullptr, nullptr, outside_texts});
  Trees trees;
  const std::uint32_t s = *scope.index_of("top.sv");
  const auto found = vlog_parser::ast::find_module(trees.of(scope.sources()[s].text).items, "top");
  if (!found) return "<no module top>";
  const auto driver =
      driver_in(scope, trees, s, vlog_parser::ast::ModuleDecl{found->first, found->second}, "x");
  return driver ? driver->what : "";
}

// A module body and what drives `x` in it, as a note names it.
struct Case {
  std::string body;
  std::string driver;  // empty: none
};

// Each body stands beside a module `leaf(input logic i, output logic q)`.
TEST(DriverIn, FindsWritesAndDrivingConnectionsOnly) {
  const std::string leaf = "module leaf(input logic i, output logic q);\n  assign q = i;\nendmodule\n";
  const std::vector<Case> cases = {
      {"logic x;", ""},
      {"logic x;\n  assign x = a;", "an assignment"},
      {"wire x = a;", "an assignment"},
      {"logic [3:0] x;\n  assign x[2] = a;", "an assignment"},
      {"logic x, y;\n  assign {y, x} = {a, a};", "an assignment"},
      {"logic x, y;\n  always_comb {y, {x}} = 2'b0;", "an assignment"},
      {"logic x;\n  always_ff @(posedge a) x <= ~x;", "an assignment"},
      {"logic x;\n  always_ff @(posedge a) if (a) x <= 1'b1;", "an assignment"},
      {"int x;\n  always_ff @(posedge a) x++;", "an assignment"},
      {"int x;\n  always_ff @(posedge a) x += 2;", "an assignment"},
      {"logic x, y;\n  always_comb y = (x <= 1'b1);", ""},
      {"logic x, y;\n  always_comb if (x <= a) y = 1'b0;", ""},
      {"logic x, y;\n  assign y = x;", ""},
      {"logic x;\n  leaf u(.i(a), .q(x));", "a port of `u`"},
      {"logic x;\n  leaf u(a, x);", "a port of `u`"},
      {"logic x, q;\n  leaf u(.i(x), .q(q));", ""},
      {"logic x;\n  other u(.p(x));", "a port of `u`"},  // unknown module: may drive
      {"logic x;\n  and g(x, a, a);", "a `and` gate"},
  };
  for (const Case& c : cases) EXPECT_EQ(driver_of_x(c.body, {{"leaf.sv", leaf}}), c.driver) << c.body;
}

// A call drives what it passes to a formal that writes (output, inout, ref),
// or to a callee whose formals cannot be read; a formal that only reads
// does not.
TEST(DriverIn, FindsCallsThatMayWriteAnArgument) {
  const std::vector<Source> others = {
      {"leaf.sv",
       "module leaf #(parameter int W = 1) (input logic i, output logic q);\n  assign q = i;\nendmodule\n"},
      {"p.sv",
       "package p;\n  task automatic set(output logic o);\n    o = 1'b1;\n  endtask\n"
       "  function automatic logic get(input logic v);\n    return v;\n  endfunction\nendpackage\n"},
      {"unit.sv", "function automatic logic swap(inout logic v);\n  v = ~v;\n  return v;\nendfunction\n"},
  };
  const std::string out_task = "task automatic t(input logic i, output logic o);\n    o = i;\n  endtask\n  ";
  const std::string old_out = "task t;\n    output o;\n    begin o = a; end\n  endtask\n  ";
  const std::string old_in = "task t;\n    input i;\n    begin $display(i); end\n  endtask\n  ";
  const std::vector<Case> cases = {
      {"logic x, y;\n  " + out_task + "always_comb t(a, x);", "the output argument of task `t`"},
      {"logic x, y;\n  " + out_task + "always_comb t(x, y);", ""},
      {"logic x, y;\n  " + out_task + "always_comb t(.o(x), .i(a));", "the output argument of task `t`"},
      {"logic x, y;\n  " + out_task + "always_comb t(.i(x), .o(y));", ""},
      {"logic [1:0] x;\n  " + out_task + "always_comb t(a, x[1]);", "the output argument of task `t`"},
      {"logic x, y;\n  " + out_task + "always_comb t(a, {y, x});", "the output argument of task `t`"},
      {"logic x;\n  logic [1:0] y;\n  " + out_task + "always_comb t(a, y[x]);", ""},
      {"logic x;\n  " + out_task + "initial #1 t(a, x);", "the output argument of task `t`"},
      {"logic x;\n  " + out_task + "initial begin\n    if (a) begin end\n    t(a, x);\n  end",
       "the output argument of task `t`"},
      {"logic x, y;\n  task automatic t(output logic o1, o2);\n    o1 = a;\n    o2 = a;\n  endtask\n"
       "  always_comb t(y, x);",
       "the output argument of task `t`"},
      {"logic x, y;\n  function automatic logic f(inout logic v);\n    return v;\n  endfunction\n"
       "  always_comb y = f(x);",
       "the inout argument of function `f`"},
      {"logic x;\n  function automatic void f(ref logic v);\n  endfunction\n  initial f(x);",
       "the ref argument of function `f`"},
      {"logic x;\n  function automatic void f(const ref logic v);\n  endfunction\n  initial f(x);", ""},
      {"logic x, y;\n  function automatic logic f(logic v);\n    return v;\n  endfunction\n"
       "  assign y = f(x);",
       ""},
      {"logic x;\n  function automatic logic f(input logic x);\n    return x;\n  endfunction", ""},
      {"logic x;\n  " + old_out + "initial t(x);", "an argument of task `t`"},
      {"logic x;\n  " + old_in + "initial t(x);", ""},
      {"logic x;\n  import p::*;\n  always_comb set(x);", "the output argument of task `set`"},
      {"logic x;\n  always_comb p::set(x);", "the output argument of task `set`"},
      {"logic x, y;\n  assign y = p::get(x);", ""},
      {"logic x, y;\n  always_comb y = swap(x);", "the inout argument of function `swap`"},
      {"logic x;\n  always_comb mystery(x);", "an argument of `mystery`"},
      {"logic x, y;\n  assign y = mystery(x + 1'b1);", ""},
      {"logic x;\n  initial u.t(x);", "an argument of `t`"},
      {"logic x;\n  initial $display(\"%b\", x);", ""},
      {"logic x;\n  int fd;\n  initial $fscanf(fd, \"%b\", x);", "an argument of `$fscanf`"},
      {"logic x, y;\n  leaf #(.W(1)) u(.i(x), .q(y));", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(driver_of_x(c.body, others), c.driver) << c.body;
}

// A macro invocation may drive what its arguments spell, what its
// definition spells, or anything when tarvek cannot find its definition.
TEST(DriverIn, FindsMacroInvocationsThatMaySpellTheSignal) {
  const std::vector<Source> others = {
      {"defs.svh",
       "`define FLOP(q, d) always_ff @(posedge a) q <= d;\n`define DRIVE_X assign x = a;\n"
       "`define OUTER `DRIVE_X\n`define QUIET(v) initial $display(v);\n"
       "`define CALL(K) `K\n`define PASTE(s) `DRIVE_``s\n`define LATER `define INNER `DRIVE_X\n"
       "`define K 0\n`define PICK(K) `K\n`define DRIVE 0\n`define JOIN(s) `DRIVE``s\n"}};
  const std::vector<Case> cases = {
      {"logic x;\n  `FLOP(x, a)", "an invocation of macro `FLOP`"},
      {"logic x, y;\n  `FLOP(y, a)", ""},
      {"logic x;\n  `DRIVE_X", "an invocation of macro `DRIVE_X`"},
      {"logic x;\n  `OUTER", "an invocation of macro `OUTER`"},
      {"logic x;\n  `QUIET(a)", ""},
      // A name built from the arguments invokes a macro tarvek cannot name;
      // a definition in the code runs only where its macro is invoked.
      {"logic x;\n  `CALL(DRIVE_X)", "an invocation of macro `CALL`"},
      {"logic x;\n  `PASTE(X)", "an invocation of macro `PASTE`"},
      {"logic x, y;\n  assign y = `PASTE(X);", ""},
      {"logic x;\n  `LATER", ""},
      // Where the parameter, or the name's first piece, is also the name of
      // a macro that drives nothing, the built name is still unknown.
      {"logic x;\n  `PICK(DRIVE_X)", "an invocation of macro `PICK`"},
      {"logic x;\n  `JOIN(_X)", "an invocation of macro `JOIN`"},
      {"logic x;\n  `UNSEEN", "an invocation of macro `UNSEEN`"},
      {"logic x, y;\n  assign y = `UNSEEN;", ""},
      {"logic [`UNSEEN-1:0] x;", ""},
      {"logic x;\n  assign x = `UNSEEN;", "an assignment"},
      {"logic x;\n  initial $display(`__LINE__);", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(driver_of_x(c.body, others), c.driver) << c.body;
}

// What a header included in the body drives, the body drives, through
// headers it includes too; a header that cannot be found may drive
// anything, and one outside the project whenever it spells the name.
TEST(DriverIn, FindsDriversInIncludedHeaders) {
  const std::vector<Source> others = {
      {"leaf.sv", "module leaf(input logic i, output logic q);\n  assign q = i;\nendmodule\n"},
      {"inc/drv.svh", "assign x = a;\n"},
      {"inc/outer.svh", "`include \"drv.svh\"\n"},
      {"inc/reads.svh", "assign o = x;\n"},
      {"inc/self.svh", "`include \"self.svh\"\nassign o = x;\n"},
      {"inc/call.svh", "always_comb set_it(x);\n"},
      {"inc/inst.svh", "leaf u(.i(a), .q(x));\n"},
      {"inc/far.svh", "`include \"ext.svh\"\n"},
  };
  const std::vector<Source> outside = {{"/usr/share/ext.svh", "// drives x\n"},
                                       {"/usr/share/calm.svh", "assign o = a;\n"}};
  const std::string set_it = "task automatic set_it(output logic v);\n    v = a;\n  endtask\n  ";
  const std::vector<Case> cases = {
      {"logic x;\n`include \"drv.svh\"", "an assignment in drv.svh, included"},
      {"logic x;\n  `include \"inc/drv.svh\"", "an assignment in drv.svh, included"},
      {"logic x;\n  `include \"outer.svh\"", "an assignment in drv.svh, included through outer.svh"},
      {"logic x;\n  `include \"reads.svh\"", ""},
      {"logic x;\n  `include \"self.svh\"", ""},
      {"logic x;\n  " + set_it + "`include \"call.svh\"",
       "the output argument of task `set_it` in call.svh, included"},
      {"logic x;\n  `include \"inst.svh\"", "a port of `u` in inst.svh, included"},
      {"logic x;\n  `include \"missing.svh\"", "missing.svh, which tarvek cannot find, included"},
      {"logic x;\n  `include \"ext.svh\"", "ext.svh, a header outside the project that spells `x`, included"},
      {"logic x;\n  `include \"far.svh\"",
       "ext.svh, a header outside the project that spells `x`, included through far.svh"},
      {"logic x;\n  `include \"calm.svh\"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(driver_of_x(c.body, others, outside), c.driver) << c.body;
}

TEST(DriverIn, NamesTheModulesOwnInputPort) {
  const std::vector<Source> sources = {{"top.sv", "module top(input logic x, output logic y);\nendmodule\n"}};
  scope::Scope scope = scope::Scope::build(sources);
  Trees trees;
  const auto found = vlog_parser::ast::find_module(trees.of(scope.sources()[0].text).items, "top");
  ASSERT_TRUE(found);
  const vlog_parser::ast::ModuleDecl top{found->first, found->second};
  const auto x = driver_in(scope, trees, 0, top, "x");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->what, "the input port of `top`");
  EXPECT_FALSE(driver_in(scope, trees, 0, top, "y"));
}

TEST(DirectionIn, ReadsWrittenAndInheritedDirections) {
  const auto parsed = tolerant_tree(
      "module m(input a, b, output logic c, inout d, bus.mp e);\nendmodule\n"
      "module n(a, b);\n  input a;\n  output b;\nendmodule\n");
  const auto m = vlog_parser::ast::find_module(parsed.file.items, "m");
  const auto n = vlog_parser::ast::find_module(parsed.file.items, "n");
  ASSERT_TRUE(m && n);
  EXPECT_EQ(direction_in(*m->first, "a"), Direction::Input);
  EXPECT_EQ(direction_in(*m->first, "b"), Direction::Input);
  EXPECT_EQ(direction_in(*m->first, "c"), Direction::Output);
  EXPECT_EQ(direction_in(*m->first, "d"), Direction::Inout);
  EXPECT_EQ(direction_in(*m->first, "e"), Direction::Unknown);
  EXPECT_EQ(direction_in(*m->first, "z"), Direction::Absent);
  EXPECT_EQ(direction_in(*n->first, "a"), Direction::Input);
  EXPECT_EQ(direction_in(*n->first, "b"), Direction::Output);
}

// A macro standing as an entry of its own may declare any port in any
// direction, and a port after it that writes none takes the macro's last.
TEST(DirectionIn, MacroEntriesLeaveThePortListUnread) {
  struct Case {
    std::string header;
    std::string port;
    Direction expected;
  };
  const Case cases[] = {
      {"module m(input a, `P, output c);", "en", Direction::Unknown},
      {"module m(input a, `P, output c);", "a", Direction::Input},
      {"module m(input a, `P, output c);", "c", Direction::Output},
      {"module m(input a, `P, b);", "b", Direction::Unknown},
      {"module m(`P, input a);", "en", Direction::Unknown},
      {"module m(`P, input a);", "a", Direction::Input},
      {"module m(input a, `P);", "en", Direction::Unknown},
      {"module m(a, `P);\n  input a;", "en", Direction::Unknown},
      {"module m(a, `P);\n  input a;", "a", Direction::Input},
      {"module m(input a, output c);", "en", Direction::Absent},
  };
  for (const Case& c : cases) {
    const auto parsed = tolerant_tree(c.header + "\nendmodule\n");
    const auto m = vlog_parser::ast::find_module(parsed.file.items, "m");
    ASSERT_TRUE(m) << c.header;
    EXPECT_EQ(direction_in(*m->first, c.port), c.expected) << c.header << " port " << c.port;
  }
}

}  // namespace ports_drivers_test
}  // namespace vlog_refactor::ports
