// Every prefix of a text that exercises most constructs, and a few mangled
// texts, analyse without a crash and with sound invariants: unfinished input
// is what an editor sends on every keystroke.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/long_chains.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/check.h"
#include "vlog_semantic/dump.h"

namespace vlog_semantic {
namespace robustness_test {

// The raw string ends at the first closing parenthesis directly followed by a double quote, so
// text added here must not contain that pair. `B` and the macro `FOO` are left undeclared on
// purpose of coverage: names with no declaration must be analysed too.
const char* const kSample = R"(package p; typedef enum {A, B} e_t; int x; endpackage
module m #(parameter W = 8) (input logic [W-1:0] a, output b);
  import p::*;
  typedef struct packed { logic [3:0] f; } s_t;
  wire w = a[0];
  genvar g;
  for (genvar i = 0; i < W; i++) begin : gen
    assign b = a[i] & x;
  end : gen
  if (W > 4) begin : big foo #(.W(W)) u (.a(a), .*); end else bar u2 (a, b);
  initial begin : blk
    int k;
    for (int j = 0; j < 4; j++) k += j;
    foreach (a[q]) disable blk;
    this.v = super.new();
    $display("%d", p::x, `FOO, int'(k));
  end : blk
endmodule : m
class C extends B; int v; extern function void f(int a); endclass
function void C::f(int a); v = a; endfunction
)";

// Diagnostics are not looked at, because broken input is expected to produce them; only the
// model's invariants count. Parser, analysis and check all read the same string, so every byte
// range refers to one text.
void expect_sound(const std::string& source) {
  auto text = std::make_shared<const std::string>(source);
  const auto parsed = vlog_parser::parse_source_tolerant(text);
  const Semantics sem = analyze(parsed.file, *text);
  EXPECT_EQ(check_invariants(sem, *text), "") << source;
}

TEST(SemanticRobustness, EveryPrefixOfASampleAnalysesSoundly) {
  const std::string sample = kSample;
  // The bound is inclusive, so both the empty text and the complete sample are covered. Cuts fall
  // at each byte, also inside words, strings and operators, and each prefix is parsed afresh.
  for (std::size_t n = 0; n <= sample.size(); ++n) expect_sound(sample.substr(0, n));
}

// An else-if ladder of any length binds every condition and branch, and is
// analysed and dumped without recursing along it.
TEST(SemanticRobustness, ProceduralLadderOfAnyLength) {
  // One stack frame or more per branch would be likely to exhaust an ordinary call stack at this
  // length, so merely finishing is part of the check.
  constexpr std::size_t kBranches = 100000;
  auto text = std::make_shared<const std::string>(tarvek_testing::procedural_ladder(kBranches));
  const auto parsed = vlog_parser::parse_source_tolerant(text);
  ASSERT_TRUE(parsed.diagnostics.empty());
  const Semantics sem = analyze(parsed.file, *text);
  EXPECT_EQ(check_invariants(sem, *text), "");
  std::size_t conditions = 0;
  std::size_t assigned = 0;
  for (const model::Reference& r : sem.references) {
    const bool local = std::holds_alternative<model::resolution::Local>(r.resolution);
    // A bool adds 0 or 1, so only uses bound to a local symbol count; a branch that is lost or
    // left unresolved lowers the total.
    conditions += r.name == "sel" && local;
    assigned += r.name == "y" && local;
  }
  EXPECT_EQ(conditions, kBranches);
  // A ladder of n conditions with a closing else has n + 1 bodies, each assigning `y`.
  EXPECT_EQ(assigned, kBranches + 1);
  EXPECT_FALSE(dump::semantics(sem).empty());
}

TEST(SemanticRobustness, MangledTextsAnalyseSoundly) {
  // These are C strings, so a case cannot hold a zero byte. The blank after `\xfe` also ends the
  // hex escape, which would otherwise take in any hex digit that follows.
  const char* const cases[] = {
      "",
      "module",
      "endmodule endmodule",
      "module m; end : m endmodule",
      "module m(a, a); input a; input a; endmodule",
      "module m; m m(m.m); endmodule : m",
      "function void ::f(); endfunction",
      "function void A::B::C::f(); endfunction",
      "class C extends ::; endclass",
      "initial disable;",
      "module \\m (\\a ); endmodule",
      "module m; begin end endmodule",
      "\xff\xfe module m; endmodule",
  };
  for (const char* c : cases) expect_sound(c);
}

}  // namespace robustness_test
}  // namespace vlog_semantic
