/*
 * Checks how an instantiation is planned from the text of a module and then written out. Most
 * tests call `instantiation_plan` with a module name, the text declaring it and, where scope
 * matters, the semantics of the receiving document with an offset into it; they then compare the
 * plan's parts or its rendered text. The offset must be measured in the same text that `analysed`
 * was given. The last tests need no such plan: they ask the workspace index which modules it knows
 * and exercise the small string helpers behind the rendering.
 */
#include "vlog_refactor/instantiate/plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"

namespace vlog_refactor::instantiate {
namespace plan_test {

namespace ws = vlog_semantic::workspace;

// The parser gets a shared copy of the text while the analysis gets the caller's string; callers
// keep that string in a named local for as long as they use the result.
vlog_semantic::Semantics analysed(const std::string& text) {
  const auto parsed = vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(text));
  return vlog_semantic::analyze(parsed.file, text);
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a refusal the caller gets an empty plan and carries on with its own comparison.
InstantiationPlan plan_of(const std::string& name, const std::string& text) {
  auto plan = instantiation_plan(name, text, nullptr, 0);
  EXPECT_TRUE(plan.ok()) << text << (plan.ok() ? "" : plan.error());
  return plan.ok() ? std::move(plan).value() : InstantiationPlan{};
}

// Entries are indented by both strings together and closing parentheses by one, hence four blanks
// and two in the expected text. The first line gets no indent, as it starts where the cursor is.
const Layout kTwoBlanks{"  ", "  "};

TEST(Render, WritesTheFifoExampleByteForByte) {
  const std::string fifo =
      "module fifo #(parameter WIDTH = 8, parameter DEPTH = 16) (\n"
      "  input clk,\n  input [WIDTH-1:0] din,\n  output [WIDTH-1:0] dout\n);\nendmodule\n";
  const std::string doc = "module top;\n  wire clk;\n  \nendmodule\n";
  const vlog_semantic::Semantics sem = analysed(doc);
  // The offset is the end of the blank line inside `top`, after `wire clk;`. So `clk` is in scope
  // there while `din` and `dout` are not.
  const auto plan =
      instantiation_plan("fifo", fifo, &sem, static_cast<std::uint32_t>(doc.find("  \nend") + 2));
  ASSERT_TRUE(plan.ok()) << plan.error();
  // Plain rendering connects every port to its own name, whether or not that name is in scope.
  EXPECT_EQ(plan->render(kTwoBlanks),
            "fifo #(\n"
            "    .WIDTH(8),\n"
            "    .DEPTH(16)\n"
            "  ) u_fifo (\n"
            "    .clk(clk),\n"
            "    .din(din),\n"
            "    .dout(dout)\n"
            "  );");
  // Snippet numbering: parameters, the instance name, then each port not in scope.
  const std::string snippet = plan->render_with(
      kTwoBlanks,
      [](std::uint32_t n, std::string_view d) {
        return "${" + std::to_string(n) + ":" + std::string(d) + "}";
      },
      [](std::string_view text) { return std::string(text); });
  // `clk` is in scope, so it is written as plain text and uses up no number. That is why `din`
  // follows the instance name's 3 with 4.
  EXPECT_EQ(snippet,
            "fifo #(\n"
            "    .WIDTH(${1:8}),\n"
            "    .DEPTH(${2:16})\n"
            "  ) ${3:u_fifo} (\n"
            "    .clk(clk),\n"
            "    .din(${4:din}),\n"
            "    .dout(${5:dout})\n"
            "  );");
  EXPECT_FALSE(plan->has_escaped_identifier());
}

TEST(Render, ShapesWithoutParametersOrPorts) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  // An empty parameter list drops the `#(...)` altogether, while an empty port list still leaves
  // `()` on the same line, whether the module was declared with parentheses or without.
  const std::vector<Case> cases = {
      {"a", "module a(input x, output y); endmodule", "a u_a (\n\t\t.x(x),\n\t\t.y(y)\n\t);"},
      {"b", "module b #(parameter N = 1); endmodule", "b #(\n\t\t.N(1)\n\t) u_b ();"},
      {"c", "module c; endmodule", "c u_c ();"},
      {"d", "module d(); endmodule", "d u_d ();"},
      // An escaped name ends with a blank before punctuation; the instance name drops its backslash.
      {"\\top_q", "module \\top_q (input \\d[0] ); endmodule",
       "\\top_q \\u_top_q (\n\t\t.\\d[0] (\\d[0] )\n\t);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const InstantiationPlan plan = plan_of(c.name, c.text);
    EXPECT_EQ(plan.render({"\t", "\t"}), c.expected);
    // Holds as a shortcut because the one case with escaped names also has an escaped module name.
    EXPECT_EQ(plan.has_escaped_identifier(), c.name.starts_with('\\'));
  }
}

TEST(Render, HasEscapedIdentifierLooksAtEveryName) {
  // Each row expecting true has its backslash in one place only: a parameter's name, the end of a
  // default, a port's name or the module's name. Leaving any of these out of the check fails
  // exactly one row.
  const std::vector<std::pair<InstantiationPlan, bool>> cases = {
      {{"m", {{"P", "1"}}, {{"p", "", "", false}}, {}}, false},
      {{"m", {{"\\P", "1"}}, {}, {}}, true},
      {{"m", {{"P", "a + \\b "}}, {}, {}}, true},
      {{"m", {}, {{"\\p", "", "", false}}, {}}, true},
      {{"\\m", {}, {}, {}}, true},
  };
  for (const auto& [plan, expected] : cases)
    EXPECT_EQ(plan.has_escaped_identifier(), expected) << plan.module;
}

TEST(Plan, ParameterWalk) {
  struct Case {
    // What stands between the module's name and its port list, put there as it is.
    std::string header;
    std::vector<PlanParam> expected;
  };
  // In the second row the keyword `parameter` before `D` ends the run of local parameters, so `D`
  // is overridable again. Defaults are kept as source text: outer blanks are trimmed, but the
  // inner ones of `a  +  b` stay.
  const std::vector<Case> cases = {
      // A local parameter, and the entries after it without a keyword, are not overridable.
      {"#(parameter W = 8, localparam L = W * 2, D = 4)", {{"W", "8"}}},
      {"#(parameter W = 8, localparam L = 2, parameter D = 4)", {{"W", "8"}, {"D", "4"}}},
      {"#(W = 8, D = 4)", {{"W", "8"}, {"D", "4"}}},
      {"#(parameter W)", {{"W", ""}}},
      // A default on two lines, or one that does not parse as a value, is left empty.
      {"#(parameter W = 8 +\n 1, parameter X = {1'b0, 1'b1})", {{"W", ""}, {"X", "{1'b0, 1'b1}"}}},
      {"#(parameter type T = logic [3:0], parameter int N = 2)", {{"T", "logic [3:0]"}, {"N", "2"}}},
      {"#(parameter W =   a  +  b  )", {{"W", "a  +  b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(plan_of("m", "module m " + c.header + " (input a);\nendmodule\n").params, c.expected);
  }
  // Parameters declared in the body are not part of the header.
  EXPECT_TRUE(plan_of("m", "module m(input a); parameter P = 1; endmodule").params.empty());
}

TEST(Plan, PortTyping) {
  struct Case {
    std::string text;
    std::vector<PlanPort> expected;
  };
  // `b` in `input logic [7:0] a, b` takes direction and type from `a`. When the header lists bare
  // names, the declarations in the body supply them: `c` has none and stays empty, and `z` is not
  // in the header and gets no entry. Runs of blanks inside a type shrink to one, unlike in
  // parameter defaults.
  const std::vector<Case> cases = {
      {"module m(input logic [7:0] a, b); endmodule",
       {{"a", "input", "logic [7:0]", false}, {"b", "input", "logic [7:0]", false}}},
      {"module m(input a, output reg b); endmodule",
       {{"a", "input", "", false}, {"b", "output", "reg", false}}},
      {"module m(logic [3:0]   x, input\n  wire\ty); endmodule",
       {{"x", "", "logic [3:0]", false}, {"y", "input", "wire", false}}},
      {"module m(bus.mp  port_a); endmodule", {{"port_a", "", "bus.mp", false}}},
      {"module m(a, b, c);\n  input [3:0] a;\n  output b;\nendmodule",
       {{"a", "input", "[3:0]", false}, {"b", "output", "", false}, {"c", "", "", false}}},
      {"module m(a);\n  input wire  signed [1:0] a, z;\nendmodule",
       {{"a", "input", "wire signed [1:0]", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plan_of("m", c.text).ports, c.expected);
  }
}

TEST(Plan, InScopeMarksFollowTheNearestDeclaration) {
  const std::string doc =
      "module top;\n"
      "  logic a;\n"
      "  function logic b(); endfunction\n"
      "  leaf u1 (.a(a));\n"
      "  wire c;\n"
      "endmodule\n"
      "module other; endmodule\n";
  // Each port shares its name with a different kind of declaration in `doc`, so its mark shows
  // whether that kind counts as something to connect to.
  const std::string leaf = "module leaf(input a, input b, input c, input top); endmodule";
  const vlog_semantic::Semantics sem = analysed(doc);
  // This position comes before `wire c;`, so the mark on `c` shows that the order of declarations
  // within the module does not matter.
  const auto inside = static_cast<std::uint32_t>(doc.find("leaf u1"));
  const auto plan = instantiation_plan("leaf", leaf, &sem, inside);
  ASSERT_TRUE(plan.ok());
  std::vector<bool> marks;
  for (const PlanPort& p : plan->ports) marks.push_back(p.in_scope);
  // a is a variable, b a function, c a net declared later in the same scope, top a module.
  EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false}));
  // Eight bytes on lies within the name `other`, past the end of `top`. Even `a` and `c`, marked
  // at the earlier position, must lose their marks here.
  const auto outside =
      instantiation_plan("leaf", leaf, &sem, static_cast<std::uint32_t>(doc.find("module other") + 8));
  ASSERT_TRUE(outside.ok());
  for (const PlanPort& p : outside->ports) EXPECT_FALSE(p.in_scope) << p.name;
}

TEST(Plan, DirectivesInTheHeaderAreNoted) {
  const InstantiationPlan plan =
      plan_of("m",
              "module m #(parameter A = 1\n`ifdef X\n, parameter B = 2\n`endif\n) (\n"
              "  input a,\n`ifdef Y\n  input b,\n`endif\n  input c\n);\nendmodule\n");
  // The note on the ports comes first, although the parameter list is written first in the module.
  ASSERT_EQ(plan.notes.size(), 2u);
  EXPECT_EQ(
      plan.notes[0],
      "`m`'s port list carries compiler directives, so what it declares depends on the configuration; the "
      "skeleton names every entry written, from every `ifdef arm.");
  EXPECT_NE(plan.notes[1].find("`m`'s parameter list carries"), std::string::npos);
  // Neither `X` nor `Y` is defined anywhere, yet `b` and `B` are listed: entries inside an arm are
  // taken without evaluating its condition.
  ASSERT_EQ(plan.ports.size(), 3u);
  EXPECT_EQ(plan.ports[1].name, "b");
  EXPECT_EQ(plan.params.size(), 2u);
}

TEST(Plan, Refusals) {
  struct Case {
    std::string name;
    std::string text;
    // Only the start of the message, because the second row goes on with the parser's own wording.
    std::string expected;
  };
  // Both texts lack `gone`. When the file parses, the module is reported as no longer declared;
  // when it does not, the parse problem is blamed, since the declaration may be what could not be
  // read.
  const std::vector<Case> cases = {
      {"gone", "module other; endmodule\n",
       "the file that declared `gone` no longer declares it, so tarvek cannot write an instantiation of it."},
      {"gone", "module other;\n  assign = ;\nendmodule\n",
       "tarvek cannot read `gone`'s declaration: its file does not parse ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto plan = instantiation_plan(c.name, c.text, nullptr, 0);
    ASSERT_FALSE(plan.ok());
    EXPECT_TRUE(plan.error().starts_with(c.expected)) << plan.error();
  }
  // Checks the end of the same message, leaving the parser's words in between free to change. The
  // stray `assign = ;` is on the second line.
  const auto broken = instantiation_plan("gone", "module other;\n  assign = ;\nendmodule\n", nullptr, 0);
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().find(" at line 2), so no instantiation was written."), std::string::npos)
      << broken.error();
  // Modules nested in modules and packages are found; the diagnostics of a file that declares it do not
  // matter.
  EXPECT_TRUE(
      instantiation_plan("n", "package p; endpackage\nmodule o; module n; endmodule endmodule", nullptr, 0)
          .ok());
  EXPECT_TRUE(
      instantiation_plan("n", "module n; endmodule\nmodule bad; assign = ; endmodule", nullptr, 0).ok());
}

TEST(Index, ModuleNamesAndDefinitions) {
  // `fifo` is declared in two files, and a package and a class have names that start with it, so
  // the answers show both how duplicates are handled and that only modules are listed.
  const std::vector<ws::FileText> files = {
      {"a.sv", "module fifo; endmodule\nmodule alu; endmodule\n"},
      {"b.sv", "module fifo; endmodule\npackage fifo_pkg; endpackage\nclass fifo_c; endclass\n"},
      {"c.sv", "module Fifo2; endmodule\npackage only_pkg; endpackage\n"},
  };
  const ws::WorkspaceIndex index = ws::WorkspaceIndex::build(files);
  // The match ignores case, and `fifo` appears once despite its two declarations. The order is by
  // byte value, which puts `Fifo2` before the lower-case names; an empty query matches every
  // module.
  EXPECT_EQ(module_names(index, "fifo"), (std::vector<std::string>{"Fifo2", "fifo"}));
  EXPECT_EQ(module_names(index, ""), (std::vector<std::string>{"Fifo2", "alu", "fifo"}));

  struct Case {
    std::string name;
    bool ok;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"alu", true, "a.sv"},
      {"fifo", false,
       "`fifo` is declared in more than one indexed file; tarvek will not guess which one to instantiate."},
      {"only_pkg", false, "tarvek indexes no module named `only_pkg`."},
      {"none", false, "tarvek indexes no module named `none`."},
  };
  for (const Case& c : cases) {
    const auto r = module_definition(index, c.name);
    ASSERT_EQ(r.ok(), c.ok) << c.name;
    EXPECT_EQ(r.ok() ? *r : r.error(), c.answer);
  }
  // Clearing the files in a copy leaves the index knowing the name `alu` but not the file it
  // points to, which has a refusal of its own.
  ws::WorkspaceIndex broken = index;
  broken.files.clear();
  EXPECT_EQ(module_definition(broken, "alu").error(), "`alu`'s declaring file is not in scope.");
}

TEST(Text, OneLineTerminateAndLabel) {
  // Runs of blanks become one and those at either end vanish; the bytes between `a` and `b` also
  // come out as a single blank. The literal is split before `b` because a hex escape would
  // otherwise take that letter as another digit.
  const std::vector<std::pair<std::string, std::string>> lines = {{"  logic \t[7:0]\n  ", "logic [7:0]"},
                                                                  {" \n\t ", ""},
                                                                  {"a\xC2\xA0\xE2\x80\x83"
                                                                   "b",
                                                                   "a b"},
                                                                  {"x", "x"}};
  for (const auto& [in, out] : lines) EXPECT_EQ(one_line(in), out) << in;

  // The blank is added only where an escaped name ends the text: `x + \b` needs it, whereas in `\b
  // + x` the name already has one after it.
  const std::vector<std::pair<std::string, std::string>> ends = {
      {"\\a", "\\a "}, {"x + \\b", "x + \\b "}, {"\\b + x", "\\b + x"}, {"plain", "plain"}, {"", ""}};
  for (const auto& [in, out] : ends) {
    std::string s;
    terminate(s, in);
    EXPECT_EQ(s, out) << in;
  }
  // Written in another form (a snippet field), the blank still follows the value itself.
  const struct {
    std::string written;
    // This decides whether a blank is needed, not the written form. `${1:\$clog2(16)}` has a
    // backslash only from the snippet's escaping and gets none, while the value `\a` ends in an
    // escaped name, so a blank follows the closing brace.
    std::string value;
    std::string out;
  } forms[] = {
      {"${1:\\$clog2(16)}", "$clog2(16)", "${1:\\$clog2(16)}"},
      {"${2:{4{1'b1\\}\\}}", "{4{1'b1}}", "${2:{4{1'b1\\}\\}}"},
      {"${3:\\\\a}", "\\a", "${3:\\\\a} "},
  };
  for (const auto& f : forms) {
    std::string s;
    terminate(s, f.written, f.value);
    EXPECT_EQ(s, f.out) << f.value;
  }
  // Direction, type and name are joined by single blanks, and an empty part leaves no blank
  // behind.
  EXPECT_EQ((PlanPort{"data", "input", "logic [7:0]", false}).label(), "input logic [7:0] data");
  EXPECT_EQ((PlanPort{"data", "", "", false}).label(), "data");
  EXPECT_EQ((PlanPort{"data", "output", "", false}).label(), "output data");
}

}  // namespace plan_test
}  // namespace vlog_refactor::instantiate
