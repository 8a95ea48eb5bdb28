// Fixture tables of the three signal rules: their messages and the cases in
// which each stays silent.

#include <gtest/gtest.h>

#include "lint_fixture.h"

namespace vlog_linter {
namespace signal_rules_test {

using testing::check_cases;

// Two drivers of `q` placed around `between` inside a module.
std::string two_drivers(std::string_view decl, std::string_view first, std::string_view second,
                        std::string_view between = "") {
  return "module m;\n" + std::string(decl) + "\n" + std::string(first) + "\n" + std::string(between) +
         std::string(second) + "\nendmodule\n";
}

// A report stands at the declaration of the variable, not at its drivers. The message depends on
// the mix of drivers: a count of always blocks, a count of continuous assignments, or the wording
// for one of each kind.
TEST(MultiplyDriven, Fixtures) {
  const std::string q = "2:7 multiply-driven 16..17 `q` ";
  // Drivers are counted by block or assignment item, not by write, so `assign q = a, q = b;` is
  // one driver. Nets may have several. The rule gives up on a variable with an initial value, a
  // write to a bit or member, a driver in a generate block, or a write from an initial block or
  // task. It does so too if a conditional directive lies between the drivers, as they may never be
  // compiled together, while an `ifdef` closed before both changes nothing. A macro use naming `q`
  // or a `.*` instance also silences it.
  check_cases(
      {"multiply-driven"},
      {
          {"two always_ff blocks",
           {},
           two_drivers("logic q;", "always_ff @(posedge c) q <= 1;", "always_ff @(posedge c) q <= 0;"),
           q + "is driven from 2 always blocks; a variable may have one driver\n"},
          {"three plain always blocks",
           {},
           "module m;\nlogic q;\nalways @* q = a;\nalways @* q = b;\nalways @* q = c;\nendmodule\n",
           q + "is driven from 3 always blocks; a variable may have one driver\n"},
          {"two continuous assignment items",
           {},
           two_drivers("logic q;", "assign q = a;", "assign q = b;"),
           q + "is driven by 2 continuous assignments; a variable may have one driver\n"},
          {"a continuous assignment and an always_comb block",
           {},
           two_drivers("logic q;", "assign q = a;", "always_comb q = b;"),
           q + "is driven both by a continuous assignment and by a procedural block\n"},
          {"inside a concatenation target",
           {},
           two_drivers("logic q, r;", "assign {q, r} = a;", "always_comb q = b;"),
           q + "is driven both by a continuous assignment and by a procedural block\n"},
          {"a conditional block before both drivers does not separate them",
           {},
           two_drivers("logic q;\n`ifdef X\n`endif", "always_comb q = a;", "always_comb q = b;"),
           q + "is driven from 2 always blocks; a variable may have one driver\n"},
          {"one assignment item writing twice",
           {},
           "module m;\nlogic q;\nassign q = a, q = b;\nendmodule\n",
           ""},
          {"several writes in one block",
           {},
           two_drivers("logic q;", "always_comb begin q = a;", "if (b) q = 0; end"),
           ""},
          {"a net", {}, two_drivers("wire q;", "assign q = a;", "assign q = b;"), ""},
          {"an initial value",
           {},
           two_drivers("logic q = 0;", "always_comb q = a;", "always_comb q = b;"),
           ""},
          {"bit selects",
           {},
           two_drivers("logic [1:0] q;", "always_comb q[0] = a;", "always_comb q[1] = b;"),
           ""},
          {"a member", {}, two_drivers("s_t q;", "always_comb q.x = a;", "always_comb q = b;"), ""},
          {"a driver inside a generate block",
           {},
           two_drivers("logic q;", "always_comb q = a;",
                       "generate if (1) begin always_comb q = b; end endgenerate"),
           ""},
          {"also written in an initial block",
           {},
           two_drivers("logic q;", "always_comb q = a;", "always_comb q = b;", "initial q = 0;\n"),
           ""},
          {"also written by a task",
           {},
           two_drivers("logic q;", "assign q = a;", "task t; q = 0; endtask"),
           ""},
          {"drivers on either side of an else",
           {},
           two_drivers("logic q;", "`ifdef FAST\nalways_comb q = a;", "always_comb q = b;\n`endif",
                       "`else\n"),
           ""},
          {"the name in a macro use",
           {},
           two_drivers("logic q;", "assign q = a;", "assign q = b;", "`CHECK(q)\n"),
           ""},
          {"a .* instance in the module",
           {},
           two_drivers("logic q;", "assign q = a;", "assign q = b;", "sub u (.*);\n"),
           ""},
      });
}

// A report needs a read and no possible driver, so a wire that nothing reads is silent here. A
// procedural `deassign` does not count as a driver but `force` does, and a write to a single bit
// is enough to make the whole signal driven.
TEST(UndrivenNet, Fixtures) {
  // A connection to an instance port, by name, shorthand or position, silences the rule, since the
  // port may be an output that drives the wire. Gate terminals and task arguments are treated the
  // same way, even for `$display(w)`. A name containing `unused` is taken as deliberate, and a
  // name that appears in a directive such as `define W w` is not judged.
  check_cases(
      {"undriven-net"},
      {
          {"a wire read by a continuous assignment",
           {},
           "module m;\nwire w;\nlogic y;\nassign y = w;\nendmodule\n",
           "2:6 undriven-net 15..16 `w` is read but never driven\n"},
          {"a variable whose only write is a procedural deassign",
           {},
           "module m;\nlogic v, y;\nassign y = v;\ninitial deassign v;\nendmodule\n",
           "2:7 undriven-net 16..17 `v` is read but never driven\n"},
          {"a procedural force drives",
           {},
           "module m;\nlogic v, y;\nassign y = v;\ninitial force v = 1;\nendmodule\n",
           ""},
          {"connected to an instance port by name",
           {},
           "module m;\nwire w;\nlogic y;\nassign y = w;\nsub u (.p(w));\nendmodule\n",
           ""},
          {"connected by the .name shorthand",
           {},
           "module m;\nwire w;\nlogic y;\nassign y = w;\nsub u (.w);\nendmodule\n",
           ""},
          {"connected by position",
           {},
           "module m;\nwire w;\nlogic y;\nassign y = w;\nsub u (w);\nendmodule\n",
           ""},
          {"a gate terminal",
           {},
           "module m;\nwire w;\nlogic y;\nassign y = w;\nbuf g (w, y);\nendmodule\n",
           ""},
          {"also passed to a task",
           {},
           "module m;\nwire w;\nlogic y;\nassign y = w;\ninitial $display(w);\nendmodule\n",
           ""},
          {"an initial value", {}, "module m;\nwire w = 1'b0;\nlogic y;\nassign y = w;\nendmodule\n", ""},
          {"nothing reads it", {}, "module m;\nwire w;\nendmodule\n", ""},
          {"written through a bit select",
           {},
           "module m;\nwire [1:0] w;\nlogic y;\nassign w[0] = 1;\nassign y = w;\nendmodule\n",
           ""},
          {"an intentionally unused name",
           {},
           "module m;\nwire w_unused;\nlogic y;\nassign y = w_unused;\nendmodule\n",
           ""},
          {"a name in a directive",
           {},
           "module m;\nwire w;\nlogic y;\nassign y = w;\n`define W w\nendmodule\n",
           ""},
      });
}

// One read or one write is enough to count as used, so a signal that is only written passes here.
// Signals are judged per module: both declarations of `x` are reported, the second at 45..46, as
// the first module takes 29 bytes and `x` follows 16 bytes later. A mention in a comment changes
// nothing.
TEST(UnusedSignal, Fixtures) {
  // The other rows are cases where a use cannot be ruled out. A named connection `.x` silences `x`
  // in the whole file, even in modules that do not contain the instance, while an include or a
  // `.*` instance is tested in the module that declares the signal. A leading underscore or
  // `unused` in either case marks a name as deliberate. In the class row `x` may belong to the
  // unknown base or to the module, so the rule makes no claim. Ports and the contents of
  // interfaces are outside its scope.
  check_cases({"unused-signal"},
              {
                  {"a logic variable with no use",
                   {},
                   "module m;\nlogic x;\nendmodule\n",
                   "2:7 unused-signal 16..17 `x` is declared but never used\n"},
                  {"a mention in a comment is not a use",
                   {},
                   "module m;\nlogic x; // x is spare\nendmodule\n",
                   "2:7 unused-signal 16..17 `x` is declared but never used\n"},
                  {"two modules declaring the same unused name",
                   {},
                   "module a;\nlogic x;\nendmodule\nmodule b;\nlogic x;\nendmodule\n",
                   "2:7 unused-signal 16..17 `x` is declared but never used\n"
                   "5:7 unused-signal 45..46 `x` is declared but never used\n"},
                  {"a named port connection with that name anywhere in the file",
                   {},
                   "module a;\nlogic x;\nendmodule\nmodule b;\nlogic x;\nendmodule\nmodule c;\nsub u "
                   "(.x(1'b0));\nendmodule\n",
                   ""},
                  {"read and written", {}, "module m;\nlogic x, y;\nassign y = x;\nendmodule\n", ""},
                  {"only written", {}, "module m;\nlogic x;\nalways_comb x = 0;\nendmodule\n", ""},
                  {"a leading underscore", {}, "module m;\nlogic _x;\nendmodule\n", ""},
                  {"unused in the name", {}, "module m;\nlogic spare_UNUSED;\nendmodule\n", ""},
                  {"inside a macro use's arguments", {}, "module m;\nlogic x;\n`KEEP(x)\nendmodule\n", ""},
                  {"an include directive in its module",
                   {},
                   "module m;\nlogic x;\n`include \"x.vh\"\nendmodule\n",
                   ""},
                  {"a .* instance in its module", {}, "module m;\nlogic x;\nsub u (.*);\nendmodule\n", ""},
                  {"ports are not judged", {}, "module m(input logic a, output logic b);\nendmodule\n", ""},
                  {"interfaces are not judged", {}, "interface i;\nlogic x;\nendinterface\n", ""},
                  {"read in a class whose base is in another file, which may or may not declare it",
                   {},
                   "module m;\nlogic x;\nclass c extends b;\nfunction bit f(); return x; endfunction\n"
                   "endclass\nendmodule\n",
                   ""},
              });
}

}  // namespace signal_rules_test
}  // namespace vlog_linter
