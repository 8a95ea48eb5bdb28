// Whether a name written in a macro's argument reaches its expansion as the
// same whole tokens, however many macros hand the argument on.

#include "vlog_refactor/scope/macro_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/scope/macro_writers.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {
namespace macro_args_test {

TEST(MacroArgs, PassesThroughAtAnyDepth) {
  struct Case {
    std::string defines;  // the macro asked about is `M`, its first argument
    bool passes;
  };
  const Case cases[] = {
      {"`define M(x) (x + 1)\n", true},
      {"`define M(x) x``_q\n", false},
      {"`define M(x) $display(`\"x`\")\n", false},
      {"`define M(x) $display(\"x\"); x\n", true},
      {"`define M(x) `x\n", false},
      {"`define M(x) a + x\n", false},  // the macro spells the name itself
      // Handed on: whole where every macro down the chain keeps it whole.
      {"`define N(y) y``_q\n`define M(x) `N(x)\n", false},
      {"`define N(y) y``_q\n`define L(w) `N(w)\n`define M(x) `L(x)\n", false},
      {"`define N(y) (y)\n`define L(w) `N(w)\n`define M(x) `L(x)\n", true},
      {"`define N(y) `\"y`\"\n`define M(x) `N(x + 1)\n", false},
      {"`define N(u, y) u + y``_q\n`define M(x) `N(x, b)\n", true},
      {"`define N(u, y) u + y``_q\n`define M(x) `N(b, x)\n", false},
      {"`define N(y) y\n`define M(x) `N(a)\n", false},  // it spells the name in what it hands on
      {"`define M(x) `UNKNOWN(x)\n", false},
      {"`define M(x) `P_``Q(x)\n", false},  // a built name: which macro takes it is not read
      // A cycle, or a chain past the depth followed, is not known to pass.
      {"`define M(x) `M(x)\n", false},
      {"`define N(y) `M(y)\n`define M(x) `N(x)\n", false},
  };
  for (const Case& c : cases) {
    const std::vector<Source> sources = {{"t.sv", c.defines}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    EXPECT_EQ(passes_through(scope.index(), "M", 0, "a"), c.passes) << c.defines;
  }
  // A long chain that keeps the argument whole is followed to its end, and
  // one past the depth followed is not.
  const auto chain = [](int links) {
    std::string out = "`define C0(x) (x)\n";
    for (int k = 1; k <= links; ++k)
      out += "`define C" + std::to_string(k) + "(x) `C" + std::to_string(k - 1) + "(x)\n";
    return out;
  };
  for (const auto& [links, passes] : {std::pair{8, true}, std::pair{64, false}}) {
    const std::vector<Source> sources = {{"t.sv", chain(links)}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    EXPECT_EQ(passes_through(scope.index(), "C" + std::to_string(links), 0, "a"), passes) << links;
  }
}

// A name handed to an argument that the expansion writes after a `.` selects
// a member of the path before it, whether the macro writes the path itself,
// takes part of it from another argument, or hands the name on to a macro
// that does, at any depth.
TEST(MacroArgs, SelectsArgumentAtAnyDepth) {
  struct Case {
    std::string defines;  // the macro asked about is `M`
    std::uint32_t argument;
    bool selects;
  };
  const Case cases[] = {
      {"`define M(x) t.u_leaf.x\n", 0, true},
      {"`define M(x) t.u_leaf. x\n", 0, true},
      {"`define M(x) t.u_leaf.\\\n  x\n", 0, true},
      {"`define M(i, x) t.i.x\n", 1, true},
      {"`define M(i, x) t.i.x\n", 0, true},  // `t.i` selects `i` in `t`
      {"`define M(i, x) i.x\n", 0, false},   // the path's first name
      {"`define M(x) $display(\"%b\", x)\n", 0, false},
      {"`define M(x) $display(`\"t.u.x`\")\n", 0, false},  // a string, no path
      {"`define M(x) p::x\n", 0, false},
      {"`define M(x) x.en_i\n", 0, false},
      // Handed on: a path written by any macro down the chain.
      {"`define H(y) t.u_leaf.y\n`define M(x) $display(\"%b\", `H(x))\n", 0, true},
      {"`define H(y) t.u_leaf.y\n`define L(w) `H(w)\n`define M(x) `L(x)\n", 0, true},
      {"`define S(y) $display(y)\n`define M(x) `S(t.u.x)\n", 0, true},
      {"`define S(y) $display(y)\n`define M(x) `S(x)\n", 0, false},
      {"`define H(a, b) t.a.b\n`define M(x, y) `H(y, x)\n", 0, true},
      {"`define H(a, b) a.b\n`define M(x, y) `H(x, y)\n", 0, false},
      {"`define M(x) `P_``Q(x)\n", 0, true},  // a built name may invoke any macro
      {"`define M(x) `UNKNOWN(x)\n", 0, false},
      // Either of two definitions (in two arms) may be the one compiled.
      {"`ifdef A\n`define M(x) x\n`else\n`define M(x) t.u.x\n`endif\n", 0, true},
      // A cycle selects nothing it does not select before coming round.
      {"`define N(y) `M(y)\n`define M(x) `N(x)\n", 0, false},
      {"`define N(y) `M(y) + t.y\n`define M(x) `N(x)\n", 0, true},
  };
  for (const Case& c : cases) {
    const std::vector<Source> sources = {{"t.sv", c.defines}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    EXPECT_EQ(selects_argument(scope.index(), "M", c.argument), c.selects) << c.defines;
  }
}

// The shapes through which a port reaches a path that a macro writes: a
// default, an invocation handed as the argument, at any depth.
TEST(MacroArgs, SelectsArgumentWithDefaultsAndInvocations) {
  const struct {
    std::string defines;  // the macro asked about is `M`
    std::uint32_t argument;
    bool selects;
  } cases[] = {
      {"`define M(x = en_i) t.u_leaf.x\n", 0, true},
      {"`define M(i = u_leaf, x = en_i) t.i.x\n", 1, true},
      {"`define M(x = en_i) $display(x)\n", 0, false},
      {"`define H(y) t.u_leaf.y\n`define ID(a) a\n`define M(x) `H(`ID(x))\n", 0, true},
      {"`define H(y) t.u_leaf.y\n`define ID(a) a\n`define M(x) `ID(`ID(`H(x)))\n", 0, true},
      {"`define H(y) $display(y)\n`define ID(a) a\n`define M(x) `H(`ID(x))\n", 0, false},
      {"`define H(y = q_o) t.u_leaf.y\n`define M(x = en_i) `H(x)\n", 0, true},
  };
  for (const auto& c : cases) {
    const std::vector<Source> sources = {{"t.sv", c.defines}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    EXPECT_EQ(selects_argument(scope.index(), "M", c.argument), c.selects) << c.defines;
  }
}

// What `ask` tells of the path handings of the port `en_i` in a project
// of one source that defines `defines`.
template <typename Ask>
bool ask_handings_of_en_i(const std::string& defines, Ask&& ask) {
  const std::vector<Source> sources = {{"t.sv", defines}};
  const std::vector<FileText> texts = file_texts(sources);
  Scope scope = Scope::build(Project{texts});
  const std::string port = "en_i";
  const std::vector<std::string> writers = macros_writing(scope, std::span(&port, 1));
  PathHandings handings(scope.macros(), port, writers);
  return ask(handings);
}

// Whether an invocation written in a source hands the port `en_i` to a
// path a macro writes: by an argument, by the default of one it leaves
// empty, through a macro invoked in an argument or in the macro's code.
TEST(MacroArgs, PathHandingsCountEveryWayThePortReachesAPath) {
  const struct {
    std::string defines;
    std::string use;  // the invocation, as a source writes it
    bool hands;
  } cases[] = {
      {"`define H(x) t.u_leaf.x\n", "`H(en_i)", true},
      {"`define H(x) t.u_leaf.x\n", "`H(q_o)", false},
      {"`define H(x) t.u_leaf.x\n", "`H(/* the enable */ en_i)", true},
      {"`define H(x) t.u_leaf.x\n", "`H(\\en_i )", true},
      {"`define H(y, x) t.u_leaf.x\n", "`H(en_i, q_o)", false},
      {"`define H(x) $display(x)\n", "`H(en_i)", false},
      // A default taken where the argument is left empty or not written.
      {"`define HD(x = en_i) t.u_leaf.x\n", "`HD()", true},
      {"`define HD(x = en_i) t.u_leaf.x\n", "`HD(q_o)", false},
      {"`define HD3(i = u_leaf, x = en_i) t.i.x\n", "`HD3(u_leaf)", true},
      {"`define HD3(i = u_leaf, x = en_i) t.i.x\n", "`HD3(u_leaf, q_o)", false},
      {"`define HD3(i = u_leaf, x = en_i) t.i.x\n", "`HD3(, )", true},
      {"`define HD(x = en_i) $display(x)\n", "`HD()", false},
      {"`define H(x) t.u_leaf.x\n`define HD(x = `H(en_i)) $display(x)\n", "`HD()", true},
      // An argument that is itself an invocation writing the port.
      {"`define H(x) t.u_leaf.x\n`define PORT en_i\n", "`H(`PORT)", true},
      {"`define H(x) t.u_leaf.x\n`define OTHER q_o\n", "`H(`OTHER)", false},
      {"`define H(x) t.u_leaf.x\n`define ID(a) a\n", "`H(`ID(en_i))", true},
      {"`define H(x) t.u_leaf.x\n`define ID(a) a\n", "`H(`ID(q_o))", false},
      {"`define H(x) t.u_leaf.x\n`define ID(a) a\n`define PORT en_i\n", "`H(`ID(`ID(`PORT)))", true},
      {"`define H(x) t.u_leaf.x\n`define S(v) $display(v)\n", "`S(`H(en_i))", true},
      // A default or a macro's own code that hands it on, however deep.
      {"`define H(x) t.u_leaf.x\n`define PORT en_i\n`define HD(y = `PORT) `H(y)\n", "`HD()", true},
      {"`define HD(x = en_i) t.u_leaf.x\n`define SHOW $display(`HD())\n", "`SHOW", true},
      {"`define HD(x = en_i) t.u_leaf.x\n`define SHOW $display(`HD(q_o))\n", "`SHOW", false},
      {"`define H(x) t.u_leaf.x\n`define P `H(en_i)\n`define Q(a) a + `P\n", "`Q(1)", true},
      {"`define H(x) t.u_leaf.x\n`define P $display(\"`H(en_i)\")\n", "`P", false},
      // A parameter spelled like the port is not the port.
      {"`define H(x) t.u_leaf.x\n`define P(en_i) `H(en_i)\n", "`P(q_o)", false},
      {"`define H(x) t.u_leaf.x\n`define P(en_i) `H(en_i)\n", "`P(en_i)", true},
      // Defaults that invoke one another without end read nothing.
      {"`define A(x = `A()) $display(x, en_i)\n", "`A()", false},
  };
  for (const auto& c : cases) {
    const auto lexed = vlog_parser::lexer::tokenize(c.use);
    ASSERT_TRUE(lexed) << c.use;
    ASSERT_TRUE(lexed->size() > 0 && (*lexed)[0].is_macro()) << c.use;
    const bool hands = ask_handings_of_en_i(c.defines, [&](PathHandings& h) { return h.hands((*lexed)[0]); });
    EXPECT_EQ(hands, c.hands) << c.defines << c.use;
  }
}

// A compiler takes the argument list of a macro that has parameters after
// blanks, line breaks and comments too; one that has none takes no list.
TEST(MacroArgs, PathHandingsReadAnArgumentListSetApartFromTheName) {
  const struct {
    std::string defines;
    std::string invocation;  // as written, its argument list included
    bool hands;
  } cases[] = {
      {"`define H(x) t.u_leaf.x\n", "`H (en_i)", true},
      {"`define H(x) t.u_leaf.x\n", "`H\t(en_i)", true},
      {"`define H(x) t.u_leaf.x\n", "`H\n  (en_i)", true},
      {"`define H(x) t.u_leaf.x\n", "`H /* the path */ (en_i)", true},
      {"`define H(x) t.u_leaf.x\n", "`H (\\en_i )", true},
      {"`define H(x) t.u_leaf.x\n", "`H (q_o)", false},
      {"`define H t.u_leaf.x\n", "`H (en_i)", false},
  };
  for (const auto& c : cases) {
    const bool hands = ask_handings_of_en_i(
        c.defines, [&](PathHandings& h) { return h.hands(std::string_view(c.invocation)); });
    EXPECT_EQ(hands, c.hands) << c.defines << c.invocation;
  }
}

// Many path macros, each invoked once with the port: each (macro,
// argument) pair is read once, however many invocations are asked about,
// and each macro that may write the port once.
TEST(MacroArgs, PathHandingsReadEachPairOnce) {
  for (const std::size_t n : {std::size_t{50}, std::size_t{200}}) {
    std::string defines = "`define PORT en_i\n`define HD(x = en_i) t.u_leaf.x\n";
    std::string uses;
    for (std::size_t i = 0; i < n; ++i) {
      defines += "`define H" + std::to_string(i) + "(x) t.u_leaf.x\n";
      uses += "`H" + std::to_string(i) + "(en_i) `H" + std::to_string(i) + "(`PORT) `HD() ";
    }
    const std::vector<Source> sources = {{"t.sv", defines}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    const std::string port = "en_i";
    const std::vector<std::string> writers = macros_writing(scope, std::span(&port, 1));
    const auto lexed = vlog_parser::lexer::tokenize(uses);
    ASSERT_TRUE(lexed);
    PathHandings handings(scope.macros(), port, writers);
    const std::uint64_t before = handings_read();
    const std::uint64_t looked_at = definitions_read();
    std::size_t handing = 0;
    for (const vlog_parser::token::Token& t : *lexed) handing += handings.hands(t) ? 1 : 0;
    EXPECT_EQ(handing, 3 * n);
    // Each H<i> and HD for its argument, and the two writers' code.
    EXPECT_EQ(handings_read() - before, n + 1 + writers.size()) << n;
    // Each look-up reads the definitions of its own name, not every file's.
    EXPECT_LE(definitions_read() - looked_at, 4 * n) << n;
  }
}

// Macros that hand an argument round to one another are read once for each
// (macro, argument) pair a call reaches: the walk stops where it comes
// round to a pair it is reading, rather than going round the cycle until
// its depth runs out. Each row's `pairs` is how many pairs it reaches.
TEST(MacroArgs, HandingRoundACycleReadsEachPairOnce) {
  const struct {
    std::string defines;  // the macro asked about is `M`, its first argument
    std::uint64_t pairs;
  } cases[] = {
      {"`define M(x) `M(x)\n", 1},
      {"`define N(y) `M(y)\n`define M(x) `N(x)\n", 2},
      {"`define L(w) `M(w)\n`define N(y) `L(y)\n`define M(x) `N(x)\n", 3},
      // One that passes it whole on the way in is read once too.
      {"`define P(p) (p)\n`define N(y) `M(y)\n`define M(x) `P(x) + `N(x)\n", 3},
      // Two arguments swapped on each round.
      {"`define N(u, v) `M(v, u)\n`define M(x, y) `N(y, x)\n", 2},
  };
  for (const auto& c : cases) {
    const std::vector<Source> sources = {{"t.sv", c.defines}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    const std::uint64_t before = handings_read();
    EXPECT_FALSE(passes_through(scope.index(), "M", 0, "a")) << c.defines;
    EXPECT_EQ(handings_read() - before, c.pairs) << c.defines;
  }
}

}  // namespace macro_args_test
}  // namespace vlog_refactor::scope
