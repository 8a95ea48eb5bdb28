#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_refactor/ports/signals.h"

namespace vlog_refactor::ports {
namespace ports_signals_test {

// What a connection by name at `u_leaf` reaches when the parent declares `m`
// in an arm: `U` and `V` are defined by another file of a project without a
// file list (undecided where the parent tests them), `NOPE` nowhere (left
// out), `YES` above the test in the parent's own text (live).
TEST(Signals, ADeclarationCountsWhereItsArmIsCompiledWithTheInstance) {
  enum class Expect { Connect, Placeholder, Refuse };
  struct Case {
    std::string label;
    std::string body;  // the parent module's items
    Expect expect;
  };
  const std::vector<Case> cases = {
      {"left-out arm", "`ifdef NOPE\nlogic m;\n`endif\nleaf u_leaf ();\n", Expect::Placeholder},
      {"left-out arm of `ifndef", "`define GONE\n`ifndef GONE\nlogic m;\n`endif\nleaf u_leaf ();\n",
       Expect::Placeholder},
      {"live arm", "`define YES\n`ifdef YES\nlogic m;\n`endif\nleaf u_leaf ();\n", Expect::Connect},
      {"live `else arm", "`ifdef NOPE\n`else\nlogic m;\n`endif\nleaf u_leaf ();\n", Expect::Connect},
      {"undecided arm", "`ifdef U\nlogic m;\n`endif\nleaf u_leaf ();\n", Expect::Refuse},
      {"undecided arm holding the instance below",
       "`ifdef U\nlogic m;\n`ifdef V\n`endif\nleaf u_leaf ();\n`endif\n", Expect::Connect},
      {"undecided arm holding the instance above",
       "`ifdef U\nleaf u_leaf ();\n`ifdef V\n`else\n`endif\nlogic m;\n`endif\n", Expect::Connect},
      {"instance in a nested arm", "`ifdef U\nlogic m;\n`ifdef V\nleaf u_leaf ();\n`endif\n`endif\n",
       Expect::Connect},
      {"instance in the `else arm", "`ifdef U\nlogic m;\n`else\nleaf u_leaf ();\n`endif\n", Expect::Refuse},
      {"instance after the arm's `elsif", "`ifdef U\nlogic m;\n`elsif V\nleaf u_leaf ();\n`endif\n",
       Expect::Refuse},
      {"declaration in an arm nested below the instance's",
       "`ifdef U\n`ifdef V\nlogic m;\n`endif\nleaf u_leaf ();\n`endif\n", Expect::Refuse},
      {"declaration in a left-out arm nested below the instance's",
       "`ifdef U\n`ifdef NOPE\nlogic m;\n`endif\nleaf u_leaf ();\n`endif\n", Expect::Placeholder},
      {"a parameter in the live arm", "`ifdef NOPE\n`else\nparameter m = 1;\n`endif\nleaf u_leaf ();\n",
       Expect::Placeholder},
      {"no arm", "logic m;\nleaf u_leaf ();\n", Expect::Connect},
  };
  for (const Case& c : cases) {
    const std::string text = "module leaf; endmodule\nmodule top;\n" + c.body + "endmodule\n";
    const std::vector<scope::Source> sources = {{"top.sv", text}, {"defs.sv", "`define U\n`define V\n"}};
    scope::Scope scope = scope::Scope::build(sources);
    const Refusable<bool> got = Signals(scope, scope.index_of("top.sv").value())
                                    .connectable(static_cast<std::uint32_t>(text.find("u_leaf")), "m");
    const Expect answer = !got ? Expect::Refuse : *got ? Expect::Connect : Expect::Placeholder;
    EXPECT_EQ(answer, c.expect) << c.label << ":\n" << text << (got ? "" : got.error());
  }
}

// A declaration left out of the module leaves the name to the compilation
// unit around it, whose own declaration a connection then reaches; a port the
// header declares in a left-out arm is no signal to connect.
TEST(Signals, ALeftOutDeclarationLeavesTheNameToTheScopesAround) {
  struct Case {
    std::string text;
    bool connect;
  };
  const std::vector<Case> cases = {
      {"logic m;\nmodule top;\n`ifdef NOPE\nparameter m = 1;\n`endif\nleaf u_leaf ();\nendmodule\n", true},
      {"parameter m = 1;\nmodule top;\n`ifdef NOPE\nlogic m;\n`endif\nleaf u_leaf ();\nendmodule\n", false},
      {"module top (input logic clk\n`ifdef NOPE\n, input logic m\n`endif\n);\nleaf u_leaf ();\nendmodule\n",
       false},
      {"module top (input logic clk\n`ifndef NOPE\n, input logic m\n`endif\n);\nleaf u_leaf ();\nendmodule\n",
       true},
  };
  for (const Case& c : cases) {
    const std::vector<scope::Source> sources = {{"top.sv", c.text}};
    scope::Scope scope = scope::Scope::build(sources);
    const Refusable<bool> got =
        Signals(scope, 0).connectable(static_cast<std::uint32_t>(c.text.find("u_leaf")), "m");
    ASSERT_TRUE(got) << c.text << got.error();
    EXPECT_EQ(*got, c.connect) << c.text;
  }
}

// The refusal names the declaration, the directive that leaves its arm
// undecided and where the connection stands.
TEST(Signals, TheRefusalNamesTheDirective) {
  const std::string text = "module top;\n`ifdef U\nlogic m;\n`endif\nleaf u_leaf ();\nendmodule\n";
  const std::vector<scope::Source> sources = {{"rtl/top.sv", text}, {"rtl/defs.sv", "`define U\n"}};
  scope::Scope scope = scope::Scope::build(sources);
  const Refusable<bool> got = Signals(scope, scope.index_of("rtl/top.sv").value())
                                  .connectable(static_cast<std::uint32_t>(text.find("u_leaf")), "m");
  ASSERT_FALSE(got);
  EXPECT_EQ(
      got.error(),
      "`m` is declared at top.sv:3 inside ``ifdef U` at top.sv:2, whose arm the project's defines do not "
      "decide, so tarvek cannot tell whether a connection by name at top.sv:5 reaches it; tarvek made no "
      "edits.");
}

}  // namespace ports_signals_test
}  // namespace vlog_refactor::ports
