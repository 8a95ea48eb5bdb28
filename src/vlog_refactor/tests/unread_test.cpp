// The texts tarvek cannot read: macros without a definition it holds,
// headers it does not hold, and where they stand against a name.

#include "vlog_refactor/check/unread.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {
namespace unread_test {

using scope::Source;

TEST(Unread, MacrosWithoutADefinitionTarvekHolds) {
  const std::vector<Source> sources = {
      {"rtl/defs.svh",
       "`define KNOWN x\n"
       "`define CALLS_KNOWN `KNOWN\n"
       "`define CALLS_MISSING(a) `MISSING(a)\n"
       "`define TWICE_REMOVED `CALLS_MISSING(1)\n"
       "`define PING `PONG\n"
       "`define PONG `PING\n"
       "`define DEFAULTED(a, b = `MISSING_DEFAULT) a\n"
       "`define STRINGS(a) `\"a`\" a``_q\n"
       "`define BUILTIN `__FILE__ `__LINE__\n"
       "`undef GONE\n"},
  };
  const std::vector<Source> outside = {{"outside/o.svh", "`define FROM_OUTSIDE `KNOWN\n"}};
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  const std::vector<scope::FileText> beside = scope::file_texts(outside);
  scope::Scope scope = scope::Scope::build(scope::Project{texts, nullptr, nullptr, beside});
  Unread unread(scope);
  struct Case {
    std::string macro;
    std::optional<std::string> missing;
  };
  const Case cases[] = {
      {"KNOWN", std::nullopt},
      {"CALLS_KNOWN", std::nullopt},
      {"CALLS_MISSING", "MISSING"},
      {"TWICE_REMOVED", "MISSING"},
      {"PING", std::nullopt},
      {"DEFAULTED", "MISSING_DEFAULT"},
      {"STRINGS", std::nullopt},
      {"BUILTIN", std::nullopt},
      {"GONE", "GONE"},
      {"NEVER", "NEVER"},
      {"FROM_OUTSIDE", std::nullopt},
      {"__LINE__", std::nullopt},
      {"SV_COV_START", std::nullopt},
      {"protect", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(unread.missing_macro(c.macro), c.missing) << c.macro;
  EXPECT_EQ(unread.missing_in("`KNOWN(`CALLS_KNOWN, `NEVER)"), "NEVER");
  EXPECT_EQ(unread.missing_in("`KNOWN(a, \"b\")"), std::nullopt);
  EXPECT_FALSE(unread.missing_header("defs.svh"));
  EXPECT_FALSE(unread.missing_header("../inc/defs.svh"));
  EXPECT_FALSE(unread.missing_header("o.svh"));
  EXPECT_TRUE(unread.missing_header("flops.svh"));
}

// A macro name joined by pasting invokes each defined macro its pieces can
// join into: a parameter's piece takes its default and what every
// invocation hands it, followed through the macros that hand theirs on. It
// names a missing macro only where a joined name is undefined, or a piece
// takes a word that cannot be bounded.
TEST(Unread, PastedMacroNamesInvokeWhatTheirPiecesJoin) {
  const std::vector<Source> sources = {
      {"dv/dv_macros.svh",
       "`define gfn \"top\"\n"
       "`define dv_fatal(MSG_, ID_) $fatal(1, MSG_);\n"
       "`define dv_error(MSG_, ID_) $error(MSG_);\n"
       "`define downcast(EXT_, BASE_, MSG_=\"\", SEV_=fatal, ID_=`gfn) \\\n"
       "  if (!$cast(EXT_, BASE_)) `dv_``SEV_(MSG_, ID_)\n"
       "`define CHECK(T_, SEV_=error) if (!(T_)) `dv_``SEV_(\"c\", `gfn)\n"
       "`define CHECK_FATAL(T_) `CHECK(T_, fatal)\n"
       "`define CHECK_EQ(A_, B_, SEV_=error) `CHECK((A_) == (B_), SEV_)\n"
       "`define WARN_CHECK(T_, SEV_=error) `dv_``SEV_(\"w\", 0)\n"
       "`define ANY_CHECK(S_) `dv_``S_(\"a\", 0)\n"
       "`define NEVER_HANDED(S_) `dv_``S_(\"n\", 0)\n"
       "`define LITERAL `dv_``fatal(\"l\", 0)\n"
       "`define LITERAL_MISSING `dv_``warning(\"l\", 0)\n"
       "`define m_uvm_da_resize(ARG, SZ) ARG = new[SZ](ARG);\n"
       "`define m_uvm_queue_resize(ARG, SZ) ARG.delete();\n"
       "`define m_uvm_field_qda_int(TYPE, ARG) `m_uvm_``TYPE``_resize(ARG, 4)\n"
       "`define field_array_int(ARG) `m_uvm_field_qda_int(da, ARG)\n"
       "`define field_queue_int(ARG) `m_uvm_field_qda_int(queue, ARG)\n"
       "`define ID(x) x\n"},
      {"dv/test.sv",
       "`define LOCAL(S_) \\\n"
       "  `WARN_CHECK(1, S_)\n"
       "module test;\n"
       "  initial begin\n"
       "    `CHECK_EQ(1, 1, fatal)\n"
       "    `WARN_CHECK(\"t, (u)\", bogus)\n"
       "    `ID(`ANY_CHECK(error) `ANY_CHECK(a + b))\n"
       "  end\n"
       "endmodule\n"},
  };
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  scope::Scope scope = scope::Scope::build(scope::Project{texts});
  Unread unread(scope);
  struct Case {
    std::string macro;
    std::optional<std::string> missing;
  };
  const Case cases[] = {
      {"downcast", std::nullopt},
      {"CHECK", std::nullopt},
      {"CHECK_FATAL", std::nullopt},
      {"CHECK_EQ", std::nullopt},
      // A source hands `bogus`: `dv_bogus` is not defined.
      {"WARN_CHECK", "dv_bogus"},
      // A source hands an expression, which no word bounds.
      {"ANY_CHECK", "dv_``S_"},
      // Nothing hands it a word: the name is never joined.
      {"NEVER_HANDED", std::nullopt},
      {"LITERAL", std::nullopt},
      {"LITERAL_MISSING", "dv_warning"},
      {"m_uvm_field_qda_int", std::nullopt},
      {"field_array_int", std::nullopt},
      {"field_queue_int", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(unread.missing_macro(c.macro), c.missing) << c.macro;
  // In a text outside any definition, every piece stands as written.
  EXPECT_EQ(unread.missing_in("`ID(`dv_``fatal(\"m\", 0))"), std::nullopt);
  EXPECT_EQ(unread.missing_in("`ID(`dv_``info(\"m\", 0))"), "dv_info");
}

// A parameter invoked as the whole name invokes what its argument or its
// default names, not a macro of the parameter's name.
TEST(Unread, ParametersInvokedAsTheWholeName) {
  const std::vector<Source> sources = {
      {"t.sv",
       "`define DEF_X `define X\n"
       "`define CALL(K) `K\n"
       "`define CALL_MISSING(K) `K\n"
       "`define CALL_DEFAULT(K=DEF_X) `K\n"
       "`CALL(DEF_X)\n"
       "`CALL_MISSING(GONE)\n"
       "`CALL_DEFAULT()\n"},
  };
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  scope::Scope scope = scope::Scope::build(scope::Project{texts});
  Unread unread(scope);
  EXPECT_EQ(unread.missing_macro("CALL"), std::nullopt);
  EXPECT_EQ(unread.missing_macro("CALL_MISSING"), "GONE");
  EXPECT_EQ(unread.missing_macro("CALL_DEFAULT"), std::nullopt);
  EXPECT_EQ(unread.missing_in("`CALL(DEF_X)"), std::nullopt);
}

// A parameter takes at most 256 words, and a pasted name joins into at most
// 1,024 names: past either, its pieces count as unbounded and the name as
// missing as written, however many of the names are defined.
TEST(Unread, PastedNamesPastTheirBoundsAreMissing) {
  struct Case {
    std::size_t words;   // handed to the first parameter
    std::size_t second;  // handed to the second; 0: the name pastes one parameter
    std::optional<std::string> missing;
  };
  const Case cases[] = {
      {256, 0, std::nullopt},
      {257, 0, "p_``A"},
      {32, 32, std::nullopt},
      {32, 33, "p_``A``_``B"},
  };
  for (const Case& c : cases) {
    std::string defs = c.second == 0 ? "`define M(A, B) `p_``A\n" : "`define M(A, B) `p_``A``_``B\n";
    std::string uses = "module test;\n";
    for (std::size_t i = 0; i < c.words; ++i) {
      for (std::size_t j = 0; j < std::max<std::size_t>(c.second, 1); ++j) {
        const std::string name = c.second == 0 ? fmt::format("w{}", i) : fmt::format("w{}_v{}", i, j);
        defs += fmt::format("`define p_{} x\n", name);
      }
      uses += fmt::format("`M(w{}, v0)\n", i);
    }
    for (std::size_t j = 0; j < c.second; ++j) uses += fmt::format("`M(w0, v{})\n", j);
    uses += "endmodule\n";
    const std::vector<Source> sources = {{"dv/defs.svh", defs}, {"dv/test.sv", uses}};
    const std::vector<scope::FileText> texts = scope::file_texts(sources);
    scope::Scope scope = scope::Scope::build(scope::Project{texts});
    Unread unread(scope);
    EXPECT_EQ(unread.missing_macro("M"), c.missing) << c.words << " by " << c.second;
  }
}

// An invocation outside any definition hands its words to a pasted name,
// while one on a definition's lines (its continuation lines too) hands the
// definition's parameter on, not its name: a text's lines end at a line feed, a carriage
// return and line feed, or a carriage return alone.
TEST(Unread, WordsHandedOutsideDefinitionsWhateverEndsTheLines) {
  struct Case {
    std::string eol;
  };
  const Case cases[] = {{"\n"}, {"\r\n"}, {"\r"}};
  for (const Case& c : cases) {
    const std::string text = "`define p_a x" + c.eol + "`define M(A=a) `p_``A" + c.eol + "`define BIG(S) \\" +
                             c.eol + "  `M(S) \\" + c.eol + "  `M(S)" + c.eol + "module t;" + c.eol +
                             "  `M(b)" + c.eol + "endmodule" + c.eol;
    const std::vector<Source> sources = {{"rtl/t.sv", text}};
    const std::vector<scope::FileText> texts = scope::file_texts(sources);
    scope::Scope scope = scope::Scope::build(scope::Project{texts});
    Unread unread(scope);
    EXPECT_EQ(unread.missing_macro("M"), "p_b") << ::testing::PrintToString(c.eol);
  }
}

// Macros of one cycle reach what each of them reaches, whichever is asked
// first: the answer for one met while another of its cycle was being read
// is not cut short there.
TEST(Unread, MacrosOfACycleShareWhatTheyReach) {
  const std::vector<Source> sources = {{"rtl/defs.svh",
                                        "`define A `B `MISSING_A\n"
                                        "`define B `A\n"
                                        "`define R1 `R2\n"
                                        "`define R2 `R3(`KNOWN)\n"
                                        "`define R3(x) `R1 `R2 `MISSING_R\n"
                                        "`define KNOWN 1\n"
                                        "`define LOOP `LOOP\n"}};
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  scope::Scope scope = scope::Scope::build(scope::Project{texts});
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"A", "MISSING_A"},  {"B", "MISSING_A"},  {"R1", "MISSING_R"},
      {"R2", "MISSING_R"}, {"R3", "MISSING_R"}, {"LOOP", std::nullopt}};
  for (std::size_t first = 0; first < expected.size(); ++first) {
    Unread unread(scope);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const auto& [macro, missing] = expected[(first + k) % expected.size()];
      EXPECT_EQ(unread.missing_macro(macro), missing) << macro << ", asked after " << k << " others";
    }
  }
}

// What the build defines before the sources (a file list's `+define+`) is
// a definition like any other: found itself, and read for what it invokes.
TEST(Unread, MacrosTheBuildDefinesAreFound) {
  const std::vector<Source> sources = {{"rtl/defs.svh", "`define KNOWN x\n`define USES_BUILT `IMPL\n"}};
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  const vlog_parser::defines::Define predefined[] = {
      scope::predefine("IMPL", "prim_pkg::ImplGeneric"),
      scope::predefine("SYNTHESIS", std::nullopt),
      scope::predefine("CALLS_KNOWN", "`KNOWN"),
      scope::predefine("CALLS_MISSING", "`MISSING(1)"),
      scope::predefine("F(a)", "a"),
  };
  scope::Project project{texts};
  project.predefined = predefined;
  scope::Scope scope = scope::Scope::build(project);
  Unread unread(scope);
  struct Case {
    std::string macro;
    std::optional<std::string> missing;
  };
  const Case cases[] = {
      {"IMPL", std::nullopt},       {"SYNTHESIS", std::nullopt}, {"CALLS_KNOWN", std::nullopt},
      {"CALLS_MISSING", "MISSING"}, {"F", std::nullopt},         {"USES_BUILT", std::nullopt},
      {"NEVER", "NEVER"},
  };
  for (const Case& c : cases) EXPECT_EQ(unread.missing_macro(c.macro), c.missing) << c.macro;
  // Without them, the same macros are not found.
  scope::Scope bare = scope::Scope::build(scope::Project{texts});
  Unread without(bare);
  EXPECT_EQ(without.missing_macro("IMPL"), "IMPL");
  EXPECT_EQ(without.missing_macro("USES_BUILT"), "IMPL");
}

// Where a name is visible, an unread text may spell it: the declaring
// scope, a header pasted there, a text naming its package, a bind into its
// module; those come first. Any name but a class's member may also be
// written by one the design compiles anywhere else.
TEST(Unread, MissingTextsWhereTheNameIsVisible) {
  struct Case {
    std::vector<Source> sources;
    std::string file;
    std::string at;                     // the first spelling of the target in `file`
    std::vector<std::string> expected;  // "name line" per missing text, "header name line" for a header
  };
  const std::vector<Case> cases = {
      {{{"rtl/a.sv", "module a(input logic clk_i);\n  `FF(q, d)\nendmodule\n"}},
       "rtl/a.sv",
       "clk_i",
       {"FF 2"}},
      {{{"rtl/a.sv", "module a(input logic clk_i);\nendmodule\nmodule b;\n  `FF(q, d)\nendmodule\n"}},
       "rtl/a.sv",
       "clk_i",
       {"FF 4"}},
      {{{"rtl/a.sv", "`FF(q, d)\nmodule a(input logic clk_i);\n  `__LINE__\nendmodule\n"}},
       "rtl/a.sv",
       "clk_i",
       {"FF 1"}},
      {{{"rtl/a.sv", "module a(input logic clk_i);\n`include \"body.svh\"\nendmodule\n"},
        {"rtl/body.svh", "`include \"more.svh\"\n`ASSERT(x)\n"}},
       "rtl/a.sv",
       "clk_i",
       {"header more.svh 1", "ASSERT 2"}},
      {{{"rtl/p.sv", "package p;\n  parameter int W = 1;\nendpackage\n"},
        {"rtl/u.sv", "module u;\n  import p::*;\n  `CHECK(1)\nendmodule\n"}},
       "rtl/p.sv",
       "W",
       {"CHECK 3"}},
      // A handle the macro is handed reaches a class's member from anywhere.
      {{{"rtl/a.sv", "module a;\n  class c;\n    int n;\n  endclass\nendmodule\n"},
        {"rtl/b.sv", "module b;\n  `FF(q, d)\nendmodule\n"}},
       "rtl/a.sv",
       "n;",
       {"FF 2"}},
      {{{"rtl/a.sv", "module a;\n  class c;\n    int n;\n    `FF(q, d)\n  endclass\nendmodule\n"}},
       "rtl/a.sv",
       "n;",
       {"FF 4"}},
      {{{"rtl/a.sv", "module a(input logic clk_i);\nendmodule\n"},
        {"rtl/b.sv", "module c;\n  `STRAY\nendmodule\nbind a chk u_chk(.clk(`CLK));\n"}},
       "rtl/a.sv",
       "clk_i",
       {"CLK 4", "STRAY 2"}},
      {{{"rtl/a.sv", "module a(input logic clk_i);\n  `FF(q, d)\nendmodule\n"}}, "rtl/a.sv", "a(", {"FF 2"}},
  };
  for (const Case& c : cases) {
    scope::Scope scope = scope::Scope::build(c.sources);
    std::string text;
    for (const auto& [path, t] : c.sources) {
      if (path == c.file) text = t;
    }
    const auto located = scope.locate(c.file, static_cast<std::uint32_t>(text.find(c.at)));
    ASSERT_TRUE(located) << c.sources.front().second;
    std::vector<std::string> got;
    for (const Missing& m : missing_texts(scope, *located))
      got.push_back((m.header ? "header " : "") + m.name + " " + std::to_string(m.line));
    EXPECT_EQ(got, c.expected) << c.sources.front().second << " at " << c.at;
  }
}

// An unread text may write a hierarchical path to any instance, or an
// instance of any module, wherever the design compiles it: where the
// invoking module stands does not matter, only whether the arm it stands in
// is compiled. A class's member is within its reach too, through a handle.
TEST(Unread, MissingTextsAnywhereTheDesignCompiles) {
  struct Case {
    std::string what;
    std::vector<Source> sources;
    std::string file;
    std::string at;                     // the first spelling of the target in `file`
    std::vector<std::string> expected;  // "name line" per missing text
  };
  const Source leaf = {"rtl/leaf.sv",
                       "module leaf(input logic en_i);\n  class c;\n    int n;\n  endclass\nendmodule\n"};
  const Source top = {"rtl/top.sv",
                      "module top;\n  leaf u_leaf(.en_i(1'b0));\n  `CHECK(u_leaf)\nendmodule\n"};
  const auto guarded = [](std::string_view before, std::string_view after) {
    return Source{"rtl/top.sv", "module top;\n  leaf u_leaf(.en_i(1'b0));\n" + std::string(before) +
                                    "\n  `CHECK(u_leaf)\n" + std::string(after) + "\nendmodule\n"};
  };
  const std::vector<Case> cases = {
      {"a port, read through the instance above", {leaf, top}, "rtl/leaf.sv", "en_i", {"CHECK 3"}},
      {"the module's own name", {leaf, top}, "rtl/leaf.sv", "leaf(", {"CHECK 3"}},
      {"a class member, through a handle", {leaf, top}, "rtl/leaf.sv", "n;", {"CHECK 3"}},
      {"a class member, the invocation in an arm nothing compiles",
       {leaf, guarded("`ifdef UVM", "`endif")},
       "rtl/leaf.sv",
       "n;",
       {}},
      {"a module beside the one above, in its file",
       {leaf,
        {"rtl/top.sv",
         "module top;\n  leaf u_leaf(.en_i(1'b0));\nendmodule\nmodule aux;\n  `STRAY\nendmodule\n"}},
       "rtl/leaf.sv",
       "en_i",
       {"STRAY 5"}},
      {"a block's signal, read from the rest of its own module",
       {{"rtl/g.sv", "module g;\n  if (1) begin : blk\n    logic x;\n  end\n  `CHECK(blk)\nendmodule\n"}},
       "rtl/g.sv",
       "x;",
       {"CHECK 5"}},
      {"a header the module above includes, and what it includes",
       {leaf,
        {"rtl/top.sv", "module top;\n  leaf u_leaf(.en_i(1'b0));\n  `include \"checks.svh\"\nendmodule\n"},
        {"rtl/checks.svh", "`include \"more.svh\"\n`ASSERT(u_leaf)\n"}},
       "rtl/leaf.sv",
       "en_i",
       {"header more.svh 1", "ASSERT 2"}},
      {"an interface's signal, read through an interface port",
       {{"rtl/bus.sv", "interface bus_if;\n  logic v;\nendinterface\n"},
        {"rtl/user.sv", "module user(bus_if b);\n  `CHECK(b)\nendmodule\n"}},
       "rtl/bus.sv",
       "v;",
       {"CHECK 2"}},
      {"a package's item, in a module that does not import it",
       {{"rtl/p.sv", "package p;\n  parameter int W = 1;\nendpackage\n"},
        {"rtl/top.sv", "module top;\n  `CHECK(1)\nendmodule\n"}},
       "rtl/p.sv",
       "W",
       {"CHECK 2"}},
      {"in an arm of a macro nothing defines",
       {leaf, guarded("`ifdef UVM", "`endif")},
       "rtl/leaf.sv",
       "en_i",
       {}},
      {"in the other arm of it",
       {leaf, guarded("`ifndef UVM", "`endif")},
       "rtl/leaf.sv",
       "en_i",
       {"CHECK 4"}},
      {"in an arm a compiler decides",
       {leaf, guarded("`ifdef VERILATOR", "`endif")},
       "rtl/leaf.sv",
       "en_i",
       {"CHECK 4"}},
      {"in an arm of a macro another file defines",
       {leaf, guarded("`ifdef UVM", "`endif"), {"rtl/defs.svh", "`define UVM\n"}},
       "rtl/leaf.sv",
       "en_i",
       {"CHECK 4"}},
      {"a text that does not lex, where a string spells the macro first",
       {leaf,
        {"rtl/top.sv",
         "module top;\n  leaf u_leaf(.en_i(1'b0));\n  initial $display(\"`CHECK\");\n  `CHECK(u_leaf)\n"
         "  /* open\n"}},
       "rtl/leaf.sv",
       "en_i",
       {"CHECK 4"}},
      {"in the else arm of a macro defined above it",
       {leaf, guarded("`define UVM\n`ifdef UVM\n`else", "`endif")},
       "rtl/leaf.sv",
       "en_i",
       {}},
  };
  for (const Case& c : cases) {
    scope::Scope scope = scope::Scope::build(c.sources);
    std::string text;
    for (const auto& [path, t] : c.sources) {
      if (path == c.file) text = t;
    }
    const auto located = scope.locate(c.file, static_cast<std::uint32_t>(text.find(c.at)));
    ASSERT_TRUE(located) << c.what;
    std::vector<std::string> got;
    for (const Missing& m : missing_texts(scope, *located))
      got.push_back((m.header ? "header " : "") + m.name + " " + std::to_string(m.line));
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(Unread, DescribesTheFirstAndCountsTheRest) {
  const std::vector<Source> sources = {
      {"rtl/cnt.sv", "module cnt;\n\n`FF\n`FLOP\n`include \"flops.svh\"\nendmodule\n"}};
  scope::Scope scope = scope::Scope::build(sources);
  const Missing ff{0, 0, 3, "FF", "", false, std::nullopt};
  const Missing through{0, 0, 4, "FF", "FLOP", false, std::nullopt};
  const Missing header{0, 0, 5, "flops.svh", "", true, std::nullopt};
  const std::string macro_hint =
      "; a file list (`filelist`) whose `+incdir+` folders hold the header `flops.svh` included at cnt.sv:5, "
      "or that names the file defining the macro, lets tarvek read it";
  EXPECT_EQ(describe_missing(scope, std::vector{ff}),
            "the macro `FF` at cnt.sv:3, whose definition tarvek did not find" + macro_hint);
  EXPECT_EQ(
      describe_missing(scope, std::vector{through, ff}),
      "the macro `FLOP` at cnt.sv:4, which invokes `FF`, whose definition tarvek did not find (and 1 more "
      "such place)" +
          macro_hint);
  EXPECT_EQ(
      describe_missing(scope, std::vector{header}),
      "the header `flops.svh` included at cnt.sv:5, which tarvek did not find; a file list (`filelist`) "
      "whose `+incdir+` folders hold that header lets tarvek read it");
  // The macro is named first, and the header missing beside it as where its definition may be.
  EXPECT_EQ(describe_missing(scope, std::vector{header, ff, ff}),
            "the macro `FF` at cnt.sv:3, whose definition tarvek did not find (and 2 more such places)" +
                macro_hint);
}

// The header a hint names as where an unread macro may be defined is one
// that the invoking file includes, directly or through the headers it
// includes: a header another file includes does not reach the invocation.
TEST(Unread, HintNamesAHeaderTheInvokingFileIncludes) {
  const std::string none =
      "; a file list (`filelist`) that names the file defining it, whose `+incdir+` folders hold the "
      "header that does, or that defines it with `+define+`, lets tarvek read it";
  const auto naming = [](const std::string& where) {
    return "; a file list (`filelist`) whose `+incdir+` folders hold the header `prim_assert.sv` included "
           "at " +
           where + ", or that names the file defining the macro, lets tarvek read it";
  };
  const std::string module = "module top;\n`ASSERT_INIT(A, 1)\nendmodule\n";
  const std::string other = "package a_pkg;\n`include \"uvm_macros.svh\"\nendpackage\n";
  struct Case {
    std::string what;
    std::vector<Source> sources;
    std::string hint;
  };
  const std::vector<Case> cases = {
      {"included by the invoking file",
       {{"rtl/a_pkg.sv", other}, {"rtl/top.sv", "`include \"prim_assert.sv\"\n" + module}},
       naming("top.sv:1")},
      {"included only by another file", {{"rtl/a_pkg.sv", other}, {"rtl/top.sv", module}}, none},
      {"included through a header the invoking file includes",
       {{"rtl/a_pkg.sv", other},
        {"rtl/defs.svh", "`define W 8\n`include \"prim_assert.sv\"\n"},
        {"rtl/top.sv", "`include \"defs.svh\"\n" + module}},
       naming("defs.svh:2")},
      {"included in an arm the design leaves out",
       {{"rtl/top.sv", "`ifdef NEVER_SET\n`include \"prim_assert.sv\"\n`endif\n" + module}},
       none},
  };
  for (const Case& c : cases) {
    scope::Scope scope = scope::Scope::build(c.sources);
    const std::optional<std::uint32_t> top = scope.index_of("rtl/top.sv");
    ASSERT_TRUE(top) << c.what;
    const std::string_view text = scope.sources()[*top].text;
    const auto at = static_cast<std::uint32_t>(
        1 + std::count(text.begin(), text.begin() + text.find("`ASSERT_INIT"), '\n'));
    // The header another file includes stands first in the list.
    const Missing elsewhere{0, 0, 2, "uvm_macros.svh", "", true, std::nullopt};
    const Missing macro{*top, 0, at, "ASSERT_INIT", "", false, std::nullopt};
    EXPECT_EQ(describe_missing(scope, std::vector{elsewhere, macro}),
              "the macro `ASSERT_INIT` at top.sv:" + std::to_string(at) +
                  ", whose definition tarvek did not find (and 1 more such place)" + c.hint)
        << c.what;
  }
}

// A comment in a definition or an invocation is not part of what it pastes:
// the backtick words in it invoke nothing, while the code on the lines
// that continue a definition after a "//" comment still does.
TEST(Unread, CommentsInvokeNothing) {
  const std::vector<Source> sources = {{"rtl/defs.svh",
                                        "`define CHK(__name, __prop) \\\n"
                                        "// `__prop` is sampled on the clock edge \\\n"
                                        "__name: assert property (@(posedge clk_i) (__prop));\n"
                                        "`define NOTE(a) a /* `NOT_A_USE */ + 1\n"
                                        "`define AFTER \\\n"
                                        "  // `NOT_A_USE \\\n"
                                        "  `MISSING_AFTER\n"}};
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  scope::Scope scope = scope::Scope::build(scope::Project{texts});
  Unread unread(scope);
  EXPECT_EQ(unread.missing_macro("CHK"), std::nullopt);
  EXPECT_EQ(unread.missing_macro("NOTE"), std::nullopt);
  EXPECT_EQ(unread.missing_macro("AFTER"), "MISSING_AFTER");
  EXPECT_EQ(unread.missing_in("`CHK(QHigh_A, q || !q)"), std::nullopt);
  EXPECT_EQ(unread.missing_in("`CHK(a, // `NOT_A_USE\n b)"), std::nullopt);
  EXPECT_EQ(unread.missing_in("`CHK(a, /* `NOT_A_USE */ `NEVER)"), "NEVER");
}

}  // namespace unread_test
}  // namespace vlog_refactor::check
