// The list surgery of port removal, the declaration check of port addition,
// the refusals of missing-port connection, the quick port-action test, and
// an addition undone by a removal.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vlog_refactor/ports/add.h"
#include "vlog_refactor/ports/connect.h"
#include "vlog_refactor/ports/remove.h"

namespace vlog_refactor::ports {
namespace ports_ops_test {

using scope::Source;

std::uint32_t at(const std::string& text, const std::string& needle) {
  const std::size_t found = text.find(needle);
  EXPECT_NE(found, std::string::npos) << needle;
  return static_cast<std::uint32_t>(found);
}

// Element spans of a list written with "[" and "]" around each entry (the
// brackets are part of the text, the spans cover them).
std::vector<TextRange> bracket_spans(const std::string& text) {
  std::vector<TextRange> out;
  for (std::size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    out.push_back({static_cast<std::uint32_t>(open), static_cast<std::uint32_t>(text.find(']', open) + 1)});
  }
  return out;
}

TEST(RemoveElement, DeletesOneEntryWithOneComma) {
  struct Case {
    std::string text;
    std::size_t index;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"([a], [b], [c])", 1, "([a], [c])"},
      {"([a], [b], [c])", 2, "([a], [b])"},
      {"([a], [b], [c])", 0, "([b], [c])"},
      {"([a] ,\t[b])", 0, "([b])"},
      {"([a])", 0, "()"},
      {"(\n  [a]\n)", 0, "(\n)"},
      {"(\n  [a],\n  [b],\n  [c]\n)", 1, "(\n  [a],\n  [c]\n)"},
      {"(\n  [a],\n  [b]\n)", 1, "(\n  [a]\n)"},
      {"(\n  [a], // x\n  [b]\n)", 1, "(\n  [a] // x\n)"},
      {"(\n  [a], /* x */ [b]\n)", 1, "(\n  [a] /* x */ \n)"},
      {"(\n  [a],  // x\n  [b]\n)", 0, "(\n  // x\n  [b]\n)"},
      {"([a] /* c */ , [b])", 0, "([b])"},
      {"([a]\r\n, [b])", 1, "([a]\r\n)"},
  };
  for (const Case& c : cases) {
    const std::vector<TextRange> spans = bracket_spans(c.text);
    auto edits = remove_element(c.text, spans, c.index);
    ASSERT_TRUE(edits) << c.text << " #" << c.index << ": " << edits.error();
    EXPECT_EQ(vlog_refactor::apply(c.text, *edits).value_or("<no apply>"), c.expected)
        << c.text << " #" << c.index;
  }
  EXPECT_EQ(remove_element("([a])", bracket_spans("([a])"), 1).error(),
            "tarvek lost track of the element it was removing.");
}

TEST(RemoveElement, RefusesAcrossConditionalArms) {
  struct Case {
    std::string text;
    std::size_t index;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"(\n  [a],\n`ifdef X\n  [b],\n`endif\n  [c]\n)", 2, true},      // the comma after b is in the arm
      {"(\n  [a]\n`ifdef X\n  , [b]\n`endif\n)", 1, true},             // leading comma inside the arm
      {"(\n  [a]\n`ifdef X\n  , [b]\n`endif\n, [c])", 0, true},        // no comma of its own
      {"(\n  [a],\n`ifdef X\n  [b],\n`endif\n  [c]\n)", 1, false},     // entry and comma share the arm
      {"(\n  [a],\n  [b]\n`ifdef X\n`define Y\n`endif\n)", 1, false},  // the arm follows the list
      {"(\n  [a],\n`define Y\n  [b]\n)", 1, false},                    // not a conditional directive
  };
  for (const Case& c : cases) {
    std::vector<Directive> directives;
    for (std::size_t p = c.text.find('`'); p != std::string::npos; p = c.text.find('`', p + 1)) {
      const std::size_t end = c.text.find('\n', p);
      directives.push_back(
          {c.text.substr(p, end - p), {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(end)}});
    }
    const auto edits = remove_element(c.text, bracket_spans(c.text), c.index, directives);
    EXPECT_EQ(!edits, c.refused) << c.text << " #" << c.index;
  }
}

TEST(WholeLine, WidensOnlyWhenAlone) {
  const std::string text = "a\n  x  \n y z\nlast";
  EXPECT_EQ(whole_line(text, at(text, "x"), at(text, "x") + 1), (TextRange{2, 8}));
  EXPECT_EQ(whole_line(text, at(text, "y"), at(text, "y") + 1),
            (TextRange{at(text, "y"), at(text, "y") + 1}));
  EXPECT_EQ(whole_line(text, at(text, "z"), at(text, "z") + 1),
            (TextRange{at(text, "z"), at(text, "z") + 1}));
  EXPECT_EQ(whole_line(text, at(text, "last"), 17), (TextRange{at(text, "last"), 17}));
  EXPECT_EQ(whole_line("x", 0, 1), (TextRange{0, 1}));
}

TEST(CommaAfter, SkipsBlanksAndComments) {
  const std::vector<std::tuple<std::string, bool, std::uint32_t>> cases = {
      {"  ,", true, 2}, {" // c\n\t,", true, 7}, {" /* c */,", true, 8}, {"\u00a0,", true, 2},
      {" )", false, 1}, {" /* open", false, 8},  {"   ", false, 3},
  };
  for (const auto& [text, comma, offset] : cases) {
    EXPECT_EQ(comma_after(text, 0), std::pair(comma, offset)) << text;
  }
}

TEST(ReadDeclaration, AcceptsOneAnsiPortWithADirection) {
  const auto ok = read_declaration("  output logic [3:0] q \n");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->name, "q");
  EXPECT_EQ(ok->declaration, "output logic [3:0] q");
  const std::vector<std::pair<std::string, std::string>> refused = {
      {" \t", "a port declaration cannot be empty."},
      {"input a, input b", "`input a, input b` is not a single ANSI port declaration."},
      {"input a,", "`input a,` is not a single ANSI port declaration."},
      {"input \"a", "`input \"a` is not a single ANSI port declaration."},
      {"input a // why", "a port declaration tarvek writes into a header must carry no comment."},
      {"/* x */ input a", "a port declaration tarvek writes into a header must carry no comment."},
      {"input `W a",
       "a port declaration tarvek writes into a header must contain no compiler directive or macro call: "
       "tarvek "
       "does not preprocess."},
      {"logic [7:0] a",
       "`logic [7:0] a` does not say a direction; a port tarvek adds must start with `input`, `output` or "
       "`inout`."},
      {"input wire", "`input wire` is not a single ANSI port declaration."},
  };
  for (const auto& [text, sentence] : refused) {
    const auto got = read_declaration(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error(), sentence) << text;
  }
}

TEST(PropagatePorts, Refusals) {
  const std::string leaf = "module leaf(input a, input b);\nendmodule\n";
  const std::string top =
      "module top;\n  wire a, b;\n  leaf p0(a, b);\n  leaf w0(.*);\n  leaf f0(.a(a), .b(b));\n  ghost "
      "g0(.a(a));\n"
      "  assign a = b;\nendmodule\n";
  const std::vector<Source> sources = {{"rtl/leaf.sv", leaf}, {"rtl/top.sv", top}};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"p0", "`p0` connects `leaf`'s ports by position; tarvek propagates named connections only."},
      {"w0", "`w0` connects with `.*`, which already binds every same-named port."},
      {"f0", "`f0` already connects every port `leaf` declares."},
      {"g0", "tarvek indexes no module named `ghost`."},
      {"assign", "there is no module instantiation at this position."},
  };
  for (const auto& [needle, sentence] : cases) {
    const auto got = propagate_ports(sources, "rtl/top.sv", at(top, needle));
    ASSERT_FALSE(got) << needle;
    EXPECT_EQ(got.error(), sentence) << needle;
  }
  const auto outside = propagate_ports(sources, "elsewhere/top.sv", 0);
  ASSERT_FALSE(outside);
  EXPECT_EQ(
      outside.error(),
      "top.sv is not one of the files tarvek indexes; nothing outside the project scope can be refactored.");
}

TEST(MayHavePortAction, TruthTable) {
  const std::string text =
      "module m(input a, output q);\n"
      "  wire w;\n"
      "  leaf #(.W(1)) u0(.x(w)), u1(.x(w));\n"
      "  function automatic f(input fa);\n    return fa;\n  endfunction\n"
      "endmodule\n"
      "module n(c, d);\n  input c, d;\n  wire [1:0] nw;\nendmodule\n"
      "package p;\nendpackage\n";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"leaf #", true},                       // the module name of a statement
      {"W(1)", true},                         // its parameter list
      {"u1", true},                           // an instance
      {"x(w)), u1", true},                    // inside a connection
      {"input a", true},                      // a header port
      {"q);", true},                          // a header port's name
      {"c, d);", true},                       // a non-ANSI header entry
      {"d;\n  wire", true},                   // a body port declarator
      {"module m", false},                    // the module keyword
      {"wire w", false},                      // another declaration
      {"nw", false},        {"fa);", false},  // a function's port
      {"package p", false},                   // no module around
  };
  for (const auto& [needle, expected] : cases) {
    EXPECT_EQ(may_have_port_action(text, at(text, needle)), expected) << needle;
  }
  EXPECT_FALSE(may_have_port_action(text, static_cast<std::uint32_t>(text.size())));
}

// The two tests the code-action handler makes on a parse it holds: an
// instantiation to connect, and the port that removal would take.
TEST(PortActionSites, InstantiationsAndRemovablePorts) {
  const std::string text =
      "module m(input a, output q);\n"
      "  wire w;\n"
      "  leaf #(.W(1)) u0(.x(w)), u1(.x(w));\n"
      "  function automatic f(input fa);\n    return fa;\n  endfunction\n"
      "endmodule\n"
      "module n(c, d);\n  input c, d;\n  output e;\n  wire [1:0] nw;\nendmodule\n";
  struct Case {
    std::string needle;
    bool instantiation;
    std::string port;  // "module.port", or "" for none
  };
  const std::vector<Case> cases = {
      {"leaf #", true, ""},  {"x(w)), u1", true, ""},  {"input a", false, "m.a"},
      {"q);", false, "m.q"}, {"c, d);", false, "n.c"}, {"d;\n  output", false, "n.d"},
      {"e;", false, ""},  // declared in the body but not listed in the header
      {"wire w", false, ""}, {"fa);", false, ""},      {"module n", false, ""},
  };
  const auto parsed = tolerant_tree(text);
  for (const Case& c : cases) {
    const std::uint32_t offset = at(text, c.needle);
    EXPECT_EQ(on_instantiation(parsed.file, offset), c.instantiation) << c.needle;
    const std::optional<PortAt> port = port_at(parsed.file, offset);
    EXPECT_EQ(port ? port->module + "." + port->port : "", c.port) << c.needle;
  }
}

// A parse the caller lends serves only the text it was made from: one of an
// older text changes nothing in the answer.
TEST(PortActionSites, LentParseOfAnotherTextIsNotUsed) {
  const std::string leaf = "module leaf(input a, input b);\nendmodule\n";
  const std::string top = "module top;\n  wire a, b;\n  leaf u0(.a(a), .b(b));\nendmodule\n";
  const std::vector<Source> sources = {{"rtl/leaf.sv", leaf}, {"rtl/top.sv", top}};
  const auto same = tolerant_tree(leaf);
  const auto older = tolerant_tree("module leaf(input b, input a);\nendmodule\n");
  const auto expected = removal(sources, "rtl/leaf.sv", at(leaf, "a,"));
  ASSERT_TRUE(expected);
  EXPECT_EQ(expected->port, "a");
  for (const auto* lent : {&same.file, &older.file}) {
    const auto got = removal(sources, "rtl/leaf.sv", at(leaf, "a,"), nullptr, lent);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->port, expected->port);
    EXPECT_EQ(got->edit.edits, expected->edit.edits);
    EXPECT_EQ(got->instantiations, expected->instantiations);
  }
  // Lent the parse of `top`, whose u0 connects every port, the answer for
  // a u0 that leaves `b` out would be a refusal.
  const std::string narrower = "module top;\n  wire a;\n  leaf u0(.a(a));\nendmodule\n";
  const std::vector<Source> edited = {{"rtl/leaf.sv", leaf}, {"rtl/top.sv", narrower}};
  const auto wider = tolerant_tree(top);
  const auto connected = propagate_ports(edited, "rtl/top.sv", at(narrower, "u0"), nullptr, &wider.file);
  ASSERT_TRUE(connected) << connected.error();
  const auto fresh = propagate_ports(edited, "rtl/top.sv", at(narrower, "u0"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(connected->edit.edits, fresh->edit.edits);
}

// Removal looks for selections of the port in every file, however the dot
// and the name are set apart; a file that only spells the name elsewhere
// does not stop it.
TEST(Removal, RefusesSelectionsWrittenAnyWay) {
  const std::string leaf = "module leaf(input logic e, output logic q);\n  assign q = 1'b0;\nendmodule\n";
  const std::string top = "module top(input logic e);\n  logic q;\n  leaf u(.e(e), .q(q));\nendmodule\n";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"t.u.e", true},       {"t.u . e", true},          {"t.u./* c */e", true},
      {"t.u.\n    e", true}, {"t.u. // c\n    e", true}, {"t.u.\r    e", true},
      {"t.u\t.\te", true},   {"t.u.q + e", false},       {"e", false},
  };
  for (const auto& [selection, refused] : cases) {
    const std::string tb =
        "module tb;\n  logic e;\n  top t(.e(e));\n  initial $display(" + selection + ");\nendmodule\n";
    const std::vector<Source> sources = {{"leaf.sv", leaf}, {"tb.sv", tb}, {"top.sv", top}};
    const auto got = removal(sources, "leaf.sv", at(leaf, "e,"));
    if (!refused) {
      ASSERT_TRUE(got) << selection << ": " << got.error();
      EXPECT_EQ(got->instantiations, 1u) << selection;
      continue;
    }
    ASSERT_FALSE(got) << selection;
    EXPECT_NE(got.error().find("hierarchical path at tb.sv:"), std::string::npos)
        << selection << ": " << got.error();
  }
}

// A bind directive that puts an instance into the port's module and connects
// the port there keeps it in use, whichever way it names the module and the
// port; one into another module, or one that does not name the port, does not.
TEST(Removal, RefusesWhileABindConnectsThePort) {
  const std::string a =
      "module a(input logic clk, input logic dbg, output logic q);\n  assign q = clk;\nendmodule\n";
  const std::string top =
      "module top(input logic clk, dbg, output logic q);\n  a u_a(.clk, .dbg, .q);\nendmodule\n";
  const std::string chk = "module chk(input logic dbg);\nendmodule\nmodule other;\nendmodule\n";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"bind a chk u_chk(.dbg(dbg));", true},
      {"bind a chk u_chk(.dbg);", true},
      {"bind a chk u_chk(.*);", true},
      {"bind a chk u_chk(dbg);", true},
      {"bind top.u_a chk u_chk(.dbg(dbg));", true},
      {"bind a: u_a chk u_chk(.dbg(dbg | clk));", true},
      {"bind other chk u_chk(.dbg(dbg));", false},
      {"bind a chk u_chk(.dbg(clk));", false},
  };
  for (const auto& [bind, refused] : cases) {
    const std::vector<Source> sources = {{"a.sv", a},
                                         {"binds.sv", "module binds;\nendmodule\n" + bind + "\n"},
                                         {"chk.sv", chk},
                                         {"top.sv", top}};
    const auto got = removal(sources, "a.sv", at(a, "dbg"));
    if (!refused) {
      EXPECT_TRUE(got) << bind << ": " << got.error();
      continue;
    }
    ASSERT_FALSE(got) << bind;
    EXPECT_EQ(got.error(), "`dbg` is still used inside `a` at binds.sv:3; remove those uses first.") << bind;
  }
}

// A removal asked again with a cache of the scope, as the server asks it
// after each change, answers as one without: the files that changed are read
// again for selections of the port and for instances of the module.
TEST(Removal, WithACacheAnswersAsWithout) {
  const std::string leaf = "module leaf(input logic e, output logic q);\n  assign q = 1'b0;\nendmodule\n";
  const std::string top = "module top(input logic e);\n  logic q;\n  leaf u(.e(e), .q(q));\nendmodule\n";
  const std::string twice =
      "module top(input logic e);\n  logic q, r;\n  leaf u(.e(e), .q(q));\n  leaf v(.e(e), "
      ".q(r));\nendmodule\n";
  const std::string tb = "module tb;\n  logic e;\n  top t(.e(e));\nendmodule\n";
  const std::string selecting =
      "module tb;\n  logic e;\n  top t(.e(e));\n  initial $display(t.u.e);\nendmodule\n";
  struct Step {
    std::vector<Source> sources;
    std::optional<std::uint32_t> instantiations;  // none: refused
  };
  const std::vector<Step> steps = {
      {{{"leaf.sv", leaf}, {"tb.sv", tb}, {"top.sv", top}}, 1},
      {{{"leaf.sv", leaf}, {"tb.sv", selecting}, {"top.sv", top}}, std::nullopt},
      {{{"leaf.sv", leaf}, {"tb.sv", tb}, {"top.sv", top}}, 1},
      {{{"leaf.sv", leaf}, {"tb.sv", tb}, {"top.sv", twice}}, 2},
      {{{"leaf.sv", leaf}, {"tb.sv", tb}, {"top.sv", "module top; endmodule\n"}}, 0},
      {{{"leaf.sv", leaf}, {"tb.sv", selecting}, {"top.sv", top}}, std::nullopt},
  };
  scope::Cache cache;
  support::WorkerPool pool(2);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& step = steps[k];
    const auto warm = removal(step.sources, "leaf.sv", at(leaf, "e,"), &cache, nullptr, &pool);
    const auto cold = removal(step.sources, "leaf.sv", at(leaf, "e,"));
    ASSERT_EQ(warm.ok(), cold.ok()) << "step " << k;
    ASSERT_EQ(warm.ok(), step.instantiations.has_value()) << "step " << k;
    if (!warm) {
      EXPECT_EQ(warm.error(), cold.error()) << "step " << k;
      continue;
    }
    EXPECT_EQ(warm->instantiations, *step.instantiations) << "step " << k;
    EXPECT_EQ(warm->instantiations, cold->instantiations) << "step " << k;
    EXPECT_EQ(warm->edit.edits, cold->edit.edits) << "step " << k;
    EXPECT_EQ(warm->edit.notes, cold->edit.notes) << "step " << k;
  }
}

// Adding a port to a module instantiated in several files and removing it
// again gives back every text byte for byte, also where the addition could
// only write a placeholder connection.
TEST(AddThenRemove, RestoresEveryText) {
  const std::vector<Source> sources = {
      {"rtl/leaf.sv", "module leaf (\n    input  logic clk,  // clock\n    output logic q\n);\nendmodule\n"},
      {"rtl/a.sv",
       "module a;\n  logic clk, q, en;\n  leaf u0 (\n      .clk(clk),\n      .q(q)\n  );\n"
       "  leaf u1(.clk(clk), .q());\nendmodule\n"},
      {"rtl/b.sv",
       "module b;\n  logic clk, en;\n  leaf v0(.clk(clk), .q()), v1(.q(), .clk(clk) /* c */);\nendmodule\n"},
      {"rtl/old.v",
       "module old(clk, q);\n  input clk;\n  output q;\n  wire en;\n  leaf w0(.q(q), "
       ".clk(clk));\nendmodule\n"},
      // No `en` here: the placeholder connections go with the port.
      {"rtl/c.sv",
       "module c;\n  logic clk;\n  leaf x0 (\n      .clk(clk),\n      .q()  // open\n  );\n"
       "  leaf x1(.clk(clk), .q());\nendmodule\n"},
      // Nor here, where `.*` would bind nothing: the placeholder is written beside it.
      {"rtl/d.sv",
       "module d;\n  logic clk, q;\n  leaf y0(.*);\n  leaf y1 (\n      .clk,\n      .*\n  );\nendmodule\n"},
  };
  const auto added = add_port(sources, module_target::Named{"leaf"}, "input logic en");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->instantiations, 9U);
  std::vector<Source> edited = sources;
  for (const auto& [path, edits] : added->edit.edits) {
    for (auto& [p, text] : edited) {
      if (p == path) text = vlog_refactor::apply(text, edits).value();
    }
  }
  ASSERT_NE(edited[0].second, sources[0].second);
  const std::string& leaf = edited[0].second;
  const auto removed = removal(edited, "rtl/leaf.sv", at(leaf, "input logic en") + 7);
  ASSERT_TRUE(removed) << removed.error() << "\n" << leaf;
  EXPECT_EQ(removed->port, "en");
  EXPECT_EQ(removed->instantiations, 9U);
  EXPECT_EQ(removed->edit.notes, std::vector<std::string>{});
  for (const auto& [path, edits] : removed->edit.edits) {
    for (auto& [p, text] : edited) {
      if (p == path) text = vlog_refactor::apply(text, edits).value();
    }
  }
  for (std::size_t i = 0; i < sources.size(); ++i)
    EXPECT_EQ(edited[i].second, sources[i].second) << sources[i].first;
}

}  // namespace ports_ops_test
}  // namespace vlog_refactor::ports
