// The modules a hierarchical path reaches a module from, through instances,
// binds and interface ports, with cycles and long chains ending.

#include "vlog_refactor/check/above.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {
namespace above_test {

using scope::Source;

// Each span as "file:line", the line of its first byte.
std::vector<std::string> spans(const std::vector<Source>& sources, const std::string& module) {
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  scope::Scope scope = scope::Scope::build(scope::Project{texts});
  const std::string modules[] = {module};
  std::vector<std::string> out;
  for (const ModuleSpan& s : modules_above(scope, modules)) {
    const std::string_view text = scope.sources()[s.source].text;
    const auto line = 1 + std::count(text.begin(), text.begin() + s.range.start, '\n');
    out.push_back(scope::display(scope.sources()[s.source].path) + ":" + std::to_string(line));
  }
  return out;
}

TEST(ModulesAbove, InstancesBindsAndInterfacePorts) {
  struct Case {
    std::string what;
    std::vector<Source> sources;
    std::string module;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a chain of instances, and a module beside it that reaches nothing",
       {{"leaf.sv", "module leaf (input logic a);\nendmodule\n"},
        {"mid.sv", "module mid (input logic a);\n  leaf u_leaf (.a(a));\nendmodule\n"},
        {"top.sv",
         "module top (input logic a);\n  mid u_mid (.a(a));\nendmodule\n"
         "module other (input logic a);\n  `CHECK(a)\nendmodule\n"}},
       "leaf",
       {"leaf.sv:1", "mid.sv:1", "top.sv:1"}},
      {"instances that make a cycle end",
       {{"a.sv", "module a;\n  b u_b ();\nendmodule\n"}, {"b.sv", "module b;\n  a u_a ();\nendmodule\n"}},
       "a",
       {"a.sv:1", "b.sv:1"}},
      {"a bind instantiates into the module it names, and stands in it",
       {{"chk.sv", "module chk (input logic en_i);\nendmodule\n"},
        {"leaf.sv", "module leaf (input logic en_i);\nendmodule\n"},
        {"binds.sv", "// checkers\nbind leaf chk u_chk (.en_i(en_i));\n"},
        {"top.sv", "module top;\n  leaf u_leaf (.en_i(1'b0));\nendmodule\n"}},
       "chk",
       {"binds.sv:2", "chk.sv:1", "leaf.sv:1", "top.sv:1"}},
      {"a bind into an instance path instantiates into that instance's module",
       {{"chk.sv", "module chk (input logic en_i);\nendmodule\n"},
        {"leaf.sv", "module leaf (input logic en_i);\nendmodule\n"},
        {"top.sv", "module top;\n  leaf u_leaf (.en_i(1'b0));\nendmodule\n"},
        {"binds.sv", "bind top.u_leaf chk u_chk (.en_i(en_i));\n"}},
       "chk",
       {"binds.sv:1", "chk.sv:1", "leaf.sv:1", "top.sv:1"}},
      {"an instance written in a macro's arguments, and an interface port",
       {{"bus.sv", "interface bus_if;\n  logic v;\nendinterface\n"},
        {"user.sv", "module user (bus_if b);\nendmodule\n"},
        {"top.sv", "module top;\n  `WRAP(user u_user (.b(b)))\nendmodule\n"}},
       "bus_if",
       {"bus.sv:1", "top.sv:1", "user.sv:1"}},
      {"macros the project defines write the instance, or its module's name, and one invokes another",
       {{"defs.svh",
         "`define LEAF_T leaf\n`define MK_LEAF leaf u_leaf ();\n`define MK_ANY(n) `LEAF_T n ();\n"},
        {"leaf.sv", "module leaf;\nendmodule\n"},
        {"mid.sv", "module mid;\n  `LEAF_T u_leaf ();\nendmodule\n"},
        {"top.sv", "module top;\n  `MK_LEAF\nendmodule\nmodule gen;\n  `MK_ANY(u_leaf)\nendmodule\n"},
        {"chip.sv", "module chip;\n  top u_top ();\nendmodule\n"}},
       "leaf",
       {"chip.sv:1", "leaf.sv:1", "mid.sv:1", "top.sv:1", "top.sv:4"}},
      {"a module naming itself, in its end label, reaches nothing more",
       {{"leaf.sv", "module leaf;\nendmodule : leaf\n"}},
       "leaf",
       {"leaf.sv:1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(spans(c.sources, c.module), c.expected) << c.what;
}

// A chain of instances thousands deep is walked without a frame per level.
TEST(ModulesAbove, DeepChainEnds) {
  constexpr int kDepth = 3000;
  std::vector<Source> sources;
  sources.push_back({"m0.sv", "module m0;\nendmodule\n"});
  for (int k = 1; k < kDepth; ++k) {
    sources.push_back({"m" + std::to_string(k) + ".sv", "module m" + std::to_string(k) + ";\n  m" +
                                                            std::to_string(k - 1) + " u ();\nendmodule\n"});
  }
  EXPECT_EQ(spans(sources, "m0").size(), static_cast<std::size_t>(kDepth));
}

}  // namespace above_test
}  // namespace vlog_refactor::check
