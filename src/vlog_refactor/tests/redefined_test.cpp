// The invocations whose definition a text compiled before them may change:
// a text tarvek cannot read, or a macro whose code writes `define or `undef.

#include "vlog_refactor/check/redefined.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_refactor/check/compiled_unread.h"
#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {
namespace redefined_test {

using scope::Source;

TEST(Redefined, InvocationsAfterATextThatMayRedefineThem) {
  struct Case {
    std::string what;
    std::vector<Source> sources;
    std::vector<std::string> order;     // the file list's files, none without one
    std::vector<std::string> expected;  // "file:line MACRO by NAME" per invocation
  };
  const Source pkg = {"rtl/p_pkg.sv", "package p_pkg;\n`include \"ovr.svh\"\nendpackage\n"};
  const Source defs = {"rtl/defs.svh", "`define CONN .q(q)\n"};
  const Source top = {"rtl/top.sv", "`include \"defs.svh\"\nmodule top;\nleaf u (`CONN);\nendmodule\n"};
  const auto top_with = [](const std::string& above) {
    return Source{"rtl/top.sv", above + "module top;\nleaf u (`CONN);\nendmodule\n"};
  };
  const std::vector<Case> cases = {
      {"no order known", {pkg, defs, top}, {}, {"top.sv:3 CONN by ovr.svh"}},
      {"the unread text before in the file list",
       {pkg, defs, top},
       {"rtl/p_pkg.sv", "rtl/top.sv"},
       {"top.sv:3 CONN by ovr.svh"}},
      {"the unread text after in the file list", {pkg, defs, top}, {"rtl/top.sv", "rtl/p_pkg.sv"}, {}},
      {"invoked above the unread text in its own file",
       {{"rtl/top.sv", "`define CONN .q(q)\nmodule top;\nleaf u (`CONN);\n`MISSING\nendmodule\n"}},
       {},
       {}},
      {"defined above the invocation, in no arm", {pkg, top_with("`define CONN .q(q)\n")}, {}, {}},
      {"defined above in an arm the unread text may turn",
       {pkg, top_with("`ifndef CONN\n`define CONN .q(q)\n`endif\n")},
       {},
       {"top.sv:5 CONN by ovr.svh"}},
      {"defined in the same arm, above",
       {pkg,
        {"rtl/top.sv", "`ifdef X\n`define CONN .q(q)\nmodule top;\nleaf u (`CONN);\nendmodule\n`endif\n"}},
       {},
       {}},
      {"an include between the definition and the invocation",
       {pkg, top_with("`define CONN .q(q)\n`include \"other.svh\"\n"), {"rtl/other.svh", "`define W 1\n"}},
       {},
       {"top.sv:4 CONN by ovr.svh"}},
      {"a definition above that invokes another macro",
       {pkg, {"rtl/pin.svh", "`define PIN .q(q)\n"}, top_with("`define CONN `PIN\n")},
       {},
       {"top.sv:3 CONN by ovr.svh"}},
      {"a header holding the unread text, included above the invocation",
       {{"rtl/ovr_wrap.svh", "`include \"ovr.svh\"\n"},
        {"rtl/top.sv",
         "`define CONN .q(q)\n`CONN\n`include \"ovr_wrap.svh\"\nmodule top;\nleaf u (`CONN);\nendmodule\n"}},
       {},
       {"top.sv:5 CONN by ovr.svh"}},
      {"a macro that writes the definition",
       {{"rtl/w.svh", "`define OVR `undef CONN `define CONN .e(e)\n"},
        defs,
        {"rtl/p_pkg.sv", "`include \"w.svh\"\npackage p_pkg;\n`OVR\nendpackage\n"},
        top},
       {"rtl/p_pkg.sv", "rtl/top.sv"},
       {"top.sv:3 CONN by OVR"}},
      {"a macro that writes another macro's definition",
       {{"rtl/w.svh", "`define OVR `undef OTHER\n"},
        defs,
        {"rtl/p_pkg.sv", "`include \"w.svh\"\npackage p_pkg;\n`OVR\nendpackage\n"},
        top},
       {},
       {}},
      {"a macro whose definition invokes the one written",
       {{"rtl/w.svh", "`define OVR `undef PIN `define PIN .e(e)\n`define PIN .q(q)\n`define CONN `PIN\n"},
        {"rtl/p_pkg.sv", "`include \"w.svh\"\npackage p_pkg;\n`OVR\nendpackage\n"},
        {"rtl/top.sv", "module top;\nleaf u (`CONN);\nendmodule\n"}},
       {},
       {"top.sv:2 CONN by OVR"}},
  };
  for (const Case& c : cases) {
    const std::vector<scope::FileText> texts = scope::file_texts(c.sources);
    scope::Project project{texts};
    project.compile_order = c.order;
    scope::Scope scope = scope::Scope::build(project);
    Unread unread(scope);
    const std::vector<Missing> unread_texts = compiled_unread(scope, unread, true);
    std::vector<std::string> got;
    for (const Missing& m : redefined_invocations(scope, unread_texts, true)) {
      if (m.source == *scope.index_of("rtl/top.sv"))
        got.push_back("top.sv:" + std::to_string(m.line) + " " + m.name + " by " + m.redefined_by->name);
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// A refusal names the invocation and the text before it that may change
// its macro, with how a file list lets tarvek read that text.
TEST(Redefined, DescribesTheInvocationAndTheTextBeforeIt) {
  const std::vector<Source> sources = {
      {"rtl/p_pkg.sv", "package p_pkg;\n`include \"ovr.svh\"\n`OVR\nendpackage\n"},
      {"rtl/top.sv", "module top;\nleaf u (`CONN);\nendmodule\n"}};
  scope::Scope scope = scope::Scope::build(sources);
  const std::uint32_t pkg = *scope.index_of("rtl/p_pkg.sv");
  const std::uint32_t top = *scope.index_of("rtl/top.sv");
  const auto by = [&](Redefiner r) { return Missing{top, 0, 2, "CONN", "", false, std::move(r)}; };
  const std::string invocation = "the macro `CONN` at top.sv:2, whose definition may be changed by ";
  EXPECT_EQ(
      describe_missing(scope, std::vector{by({pkg, 2, "ovr.svh", "", true, false})}),
      invocation +
          "the header `ovr.svh` included at p_pkg.sv:2, which tarvek did not find; a file list (`filelist`) "
          "whose `+incdir+` folders hold that header lets tarvek read it");
  EXPECT_EQ(
      describe_missing(scope, std::vector{by({pkg, 3, "OVR", "", false, false})}),
      invocation +
          "the macro `OVR` at p_pkg.sv:3, whose definition tarvek did not find; a file list (`filelist`) "
          "whose `+incdir+` folders hold the header `ovr.svh` included at p_pkg.sv:2, or that names the "
          "file defining the macro, lets tarvek read it");
  EXPECT_EQ(describe_missing(scope, std::vector{by({pkg, 3, "OVR", "", false, true})}),
            invocation + "the macro `OVR` at p_pkg.sv:3, which writes `define or `undef where it is invoked");
}

}  // namespace redefined_test
}  // namespace vlog_refactor::check
