// A macro or header tarvek cannot read, standing inside a package, holds
// back no name of a module; anywhere else, and for any other name, it holds
// back what it did before.

#include "vlog_refactor/check/package_reach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_refactor/rename/rename.h"

namespace vlog_refactor::check {
namespace package_reach_test {

using scope::file_texts;
using scope::FileText;
using scope::Project;
using scope::Source;

// `kTop` instantiates this module with named connections, so `leaf` and `en_i` are spelled in both
// files and a rename of either has to change top.sv too.
const std::string kLeaf =
    "module leaf(input logic clk_i, input logic en_i, output logic q_o);\n"
    "  always_ff @(posedge clk_i) if (en_i) q_o <= ~q_o;\n"
    "endmodule\n";
// It gives the cases one name of each kind to rename: a parameter, an internal signal and an
// instance. The strings the cases search for, such as `en_q;` and `W = 1`, depend on this exact
// spelling.
const std::string kTop =
    "module top #(parameter int W = 1) (input logic clk_i, input logic en, output logic q);\n"
    "  logic en_q;\n"
    "  always_ff @(posedge clk_i) en_q <= en;\n"
    "  leaf u_leaf(.clk_i(clk_i), .en_i(en_q), .q_o(q));\n"
    "endmodule\n";
// No source in these tests defines `log_info`, so the invocation stays unread. It stands inside a
// class inside a package, which is the place that is meant to hold nothing back.
const std::string kPackage =
    "package env_pkg;\n"
    "  class env;\n"
    "    function void report();\n"
    "      `log_info(\"env\", \"ready\")\n"
    "    endfunction\n"
    "  endclass\n"
    "endpackage\n";
// The same class as in `kPackage` but with no package around it, so what encloses its macro
// depends on how the text is used: pasted by a package, pasted by a module, or compiled as a file
// of its own.
const std::string kClassFile =
    "class env;\n"
    "  function void report();\n"
    "    `log_info(\"env\", \"ready\")\n"
    "  endfunction\n"
    "endclass\n";

// One rename over the two base files plus `more`, with the answer expected of it.
struct Case {
  const char* what;
  std::vector<Source> more;        // beside leaf.sv and top.sv
  std::string file;                // where the renamed name is declared
  // The first match in the file gives the offset, so the text must be spelled so that it meets the
  // declaration before any use, as `en_q;` does in `logic en_q;`.
  std::string marker;              // the text the name starts at there
  // Left empty in every case but one. Listing `dv/env.svh` here makes the header a compiled file
  // as well as a pasted one, so its class also stands outside the package.
  std::vector<std::string> order;  // the build's compile order, when it has one
  // True asks for exactly "applied"; false asks for a refusal that mentions `log_info`.
  bool applies;
};

// "applied", or the refusal of renaming the name `marker` starts in `file`.
std::string renamed(const std::vector<Source>& sources, const std::string& file, std::string_view marker,
                    const std::vector<std::string>& order = {}) {
  // `file` has to be among the sources and to contain `marker`. Otherwise find gives npos, which
  // the cast below narrows to the largest 32-bit offset.
  std::string text;
  for (const auto& [path, t] : sources) {
    if (path == file) text = t;
  }
  const std::vector<FileText> files = file_texts(sources);
  Project project{files};
  project.compile_order = order;
  const auto r = rename::rename(project, file, static_cast<std::uint32_t>(text.find(marker)), "renamed");
  // Success and refusal become one string, so a failed comparison prints the reason of the refusal
  // directly.
  return r.ok() ? "applied" : r.error();
}

std::string outcome(const Case& c) {
  std::vector<Source> sources = {{"rtl/leaf.sv", kLeaf}, {"rtl/top.sv", kTop}};
  sources.insert(sources.end(), c.more.begin(), c.more.end());
  return renamed(sources, c.file, c.marker, c.order);
}

// The cases vary two things in turn: where the unread text stands, and what kind of name is
// renamed. Only an unread text wholly inside packages together with a name belonging to a module
// lets the rename through.
TEST(PackageReach, UnreadTextsInsideAPackageHoldBackNoNameOfAModule) {
  const std::string in_module =
      "module tb;\n  top dut();\n  initial `log_info(\"tb\", \"start\")\nendmodule\n";
  const std::string in_interface =
      "interface env_if(input logic clk_i);\n  logic ready;\n  initial `log_info(\"if\", "
      "\"up\")\nendinterface\n";
  const std::string in_program = "program tp;\n  initial `log_info(\"tp\", \"start\")\nendprogram\n";
  // The header is found as `dv/env.svh`, beside the package that includes it.
  const std::string pasting = "package env_pkg;\n  `include \"env.svh\"\nendpackage\n";
  // The class holds a virtual interface, through which code in the package can reach `ready`. An
  // unread macro there could spell `vif.ready`, so an interface's signal is still held back.
  const std::string vif_class =
      "package env_pkg;\n  class env;\n    virtual env_if vif;\n    function void report();\n"
      "      `log_info(\"env\", \"ready\")\n    endfunction\n  endclass\nendpackage\n";
  const std::string plain_if = "interface env_if(input logic clk_i);\n  logic ready;\nendinterface\n";
  // `hits` is declared within a module's text but is a member of a class, so it does not count as
  // a name of the module and its rename is refused.
  const std::string local_class = "module holder;\n  class local_c;\n    int hits;\n  endclass\nendmodule\n";
  // Some rows differ in one detail only. With `env.svh` pasted by the package alone the rename
  // applies; one more paste in module `tb`, or an entry for the header in the compile order, is
  // enough to refuse it.
  const std::vector<Case> cases = {
      {"in a package's class, a module's signal",
       {{"dv/env_pkg.sv", kPackage}},
       "rtl/top.sv",
       "en_q;",
       {},
       true},
      {"in a package's class, a module's parameter",
       {{"dv/env_pkg.sv", kPackage}},
       "rtl/top.sv",
       "W = 1",
       {},
       true},
      {"in a package's class, a module's name",
       {{"dv/env_pkg.sv", kPackage}},
       "rtl/leaf.sv",
       "leaf(",
       {},
       true},
      {"in a package's class, a module's port",
       {{"dv/env_pkg.sv", kPackage}},
       "rtl/leaf.sv",
       "en_i,",
       {},
       true},
      {"in a package's class, an instance", {{"dv/env_pkg.sv", kPackage}}, "rtl/top.sv", "u_leaf", {}, true},
      {"directly in a package",
       {{"dv/env_pkg.sv", "package env_pkg;\n  `log_info(\"pkg\", \"loaded\")\nendpackage\n"}},
       "rtl/top.sv",
       "en_q;",
       {},
       true},
      {"a header a package includes that tarvek did not find",
       {{"dv/env_pkg.sv", "package env_pkg;\n  `include \"uvm_macros.svh\"\nendpackage\n"}},
       "rtl/top.sv",
       "en_q;",
       {},
       true},
      {"in a class of a header that only a package pastes",
       {{"dv/env_pkg.sv", pasting}, {"dv/env.svh", kClassFile}},
       "rtl/top.sv",
       "en_q;",
       {},
       true},
      {"in a class of a header that a module pastes too",
       {{"dv/env_pkg.sv", pasting},
        {"dv/env.svh", kClassFile},
        {"dv/tb.sv", "module tb;\n  `include \"env.svh\"\nendmodule\n"}},
       "rtl/top.sv",
       "en_q;",
       {},
       false},
      {"in a class of a header the build compiles on its own too",
       {{"dv/env_pkg.sv", pasting}, {"dv/env.svh", kClassFile}},
       "rtl/top.sv",
       "en_q;",
       {"rtl/leaf.sv", "rtl/top.sv", "dv/env.svh", "dv/env_pkg.sv"},
       false},
      {"in a class of the compilation unit", {{"dv/env.sv", kClassFile}}, "rtl/top.sv", "en_q;", {}, false},
      {"in a module", {{"dv/tb.sv", in_module}}, "rtl/top.sv", "en_q;", {}, false},
      {"in an interface", {{"rtl/env_if.sv", in_interface}}, "rtl/top.sv", "en_q;", {}, false},
      {"in an interface, its own signal",
       {{"rtl/env_if.sv", in_interface}},
       "rtl/env_if.sv",
       "ready;",
       {},
       false},
      {"in a program", {{"dv/tp.sv", in_program}}, "rtl/top.sv", "en_q;", {}, false},
      {"in a package's class, an interface's signal",
       {{"dv/env_pkg.sv", vif_class}, {"rtl/env_if.sv", plain_if}},
       "rtl/env_if.sv",
       "ready;",
       {},
       false},
      {"in a package's class, a member of a class a module declares",
       {{"dv/env_pkg.sv", kPackage}, {"rtl/holder.sv", local_class}},
       "rtl/holder.sv",
       "hits;",
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = outcome(c);
    if (c.applies) {
      EXPECT_EQ(got, "applied");
    } else {
      // The refusal must name the macro, so one given for some other reason does not pass.
      EXPECT_NE(got.find("log_info"), std::string::npos) << got;
    }
  }
}

// Where a text inside a package is passed over, it may still define a
// macro that an arm tests: the unread texts in arms the project's defines
// leave out count again.
TEST(PackageReach, ArmsLeftOutCountWhereATextInsideAPackageIsPassedOver) {
  // No source defines `LOG_STATE`, so the arm with `log_state` is left out. That invocation is on
  // the fifth line of this text, which is where the expected `top.sv:5` comes from.
  const std::string top =
      "module top(input logic clk_i, input logic en, output logic q);\n"
      "  logic en_q;\n"
      "  always_ff @(posedge clk_i) en_q <= en;\n"
      "`ifdef LOG_STATE\n"
      "  initial `log_state\n"
      "`endif\n"
      "  leaf u_leaf(.clk_i(clk_i), .en_i(en_q), .q_o(q));\n"
      "endmodule\n";
  struct Arm {
    const char* what;
    bool package;
    // A fragment to be found in the answer, since a refusal says more than the place it names.
    std::string expected;
  };
  const std::vector<Arm> cases = {
      {"no package", false, "applied"},
      {"a package invoking a macro tarvek did not find", true, "`log_state` at top.sv:5"},
  };
  for (const Arm& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Source> sources = {{"rtl/leaf.sv", kLeaf}, {"rtl/top.sv", top}};
    // Adding the package is the only difference between the two cases. Its unread `log_info` could
    // define `LOG_STATE`, so the arm can no longer be ruled out and the same rename turns from
    // applied to refused.
    if (c.package) sources.push_back({"dv/env_pkg.sv", kPackage});
    const std::string got = renamed(sources, "rtl/top.sv", "en_q;");
    EXPECT_NE(got.find(c.expected), std::string::npos) << got;
  }
}

}  // namespace package_reach_test
}  // namespace vlog_refactor::check
