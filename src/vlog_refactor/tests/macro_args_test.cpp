// Whether a name written in a macro's argument reaches its expansion as the
// same whole tokens, however many macros hand the argument on.

#include "vlog_refactor/scope/macro_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
