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

// Each body is put in `module top(input logic a, output logic o); ... endmodule`
// beside a module `leaf(input logic i, output logic q)`; the question is
// whether something in it drives `x`.
TEST(DriverIn, FindsWritesAndDrivingConnectionsOnly) {
  const std::string leaf = "module leaf(input logic i, output logic q);\n  assign q = i;\nendmodule\n";
  struct Case {
    std::string body;
    std::string driver;  // empty: none
  };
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
  for (const Case& c : cases) {
    const std::string top = "module top(input logic a, output logic o);\n  " + c.body + "\nendmodule\n";
    const std::vector<Source> sources = {{"leaf.sv", leaf}, {"top.sv", top}};
    scope::Scope scope = scope::Scope::build(sources);
    Trees trees;
    const std::uint32_t s = *scope.index_of("top.sv");
    const auto found = vlog_parser::ast::find_module(trees.of(scope.sources()[s].text).items, "top");
    ASSERT_TRUE(found) << c.body;
    const auto driver =
        driver_in(scope, trees, s, vlog_parser::ast::ModuleDecl{found->first, found->second}, "x");
    EXPECT_EQ(driver ? driver->what : "", c.driver) << c.body;
  }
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

}  // namespace ports_drivers_test
}  // namespace vlog_refactor::ports
