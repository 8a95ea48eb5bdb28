// Fixture tables of the procedural, case and keyword rules.

#include <gtest/gtest.h>

#include <string>

#include "lint_fixture.h"
#include "testing/long_chains.h"

namespace vlog_linter {
namespace procedural_rules_test {

using testing::check_cases;

// These tables pin the rules for assignments in always blocks, for case statements without a
// default, and for `reg` in SystemVerilog files. Rows give a source, at times a file name, and the
// exact report, empty where the rule must stay silent. One further test generates a very long
// else-if ladder and checks the number of reports instead of their text.
TEST(AlwaysCombBlocking, Fixtures) {
  // The range covers the whole assignment with its semicolon: `q <= b;` starts 19 bytes into the
  // second line, after the 10 bytes of the first, hence 29..36. Only `always_comb` is judged, at
  // any depth of nesting and inside generate blocks. The `i++` step of a for loop is not taken for
  // an assignment.
  check_cases(
      {"always-comb-blocking"},
      {
          {"non-blocking inside an if",
           {},
           "module m;\nalways_comb if (a) q <= b;\nendmodule\n",
           "2:20 always-comb-blocking 29..36 non-blocking assignment `<=` in `always_comb`; use `=`\n"},
          {"blocking and compound pass",
           {},
           "module m;\nalways_comb begin q = b; r |= c; end\nendmodule\n",
           ""},
          {"plain always and always_latch are not judged",
           {},
           "module m;\nalways @* q <= b;\nalways_latch if (e) q <= b;\nendmodule\n",
           ""},
          {"for-loop steps are not assignments",
           {},
           "module m;\nalways_comb for (int i = 0; i < 4; i++) q[i] = 0;\nendmodule\n",
           ""},
          {"nested deep, inside generate",
           {},
           "module m;\ngenerate if (1) begin always_comb begin case (s) 1: begin q <= 1; end endcase end end "
           "endgenerate\nendmodule\n",
           "2:59 always-comb-blocking 68..75 non-blocking assignment `<=` in `always_comb`; use `=`\n"},
      });
}

// Every branch of an else-if ladder is judged, however long the ladder.
TEST(AlwaysCombBlocking, EveryBranchOfALongLadder) {
  constexpr std::size_t kBranches = 100000;
  const std::string ladder = tarvek_testing::procedural_ladder(kBranches);
  // Copied in one pass: replacing in place would move the tail once per branch.
  std::string text;
  // Each replacement makes the text one byte longer, and kBranches + 1 of them are expected, so
  // this reserves the final size.
  text.reserve(ladder.size() + kBranches + 1);
  std::size_t from = 0;
  for (std::size_t at = ladder.find(" y = "); at != std::string::npos; at = ladder.find(" y = ", from)) {
    text.append(ladder, from, at - from).append(" y <= ");
    // Skips the five bytes of the matched " y = ", so the next copy starts just after the part
    // already replaced.
    from = at + 5;
  }
  text.append(ladder, from);
  const testing::Parsed p(text);
  // A source that did not parse fully could lose branches, so a wrong count below would say
  // nothing about the rule.
  ASSERT_TRUE(p.parsed().diagnostics.empty());
  EXPECT_EQ(p.lint(testing::rules({"always-comb-blocking"})).size(), kBranches + 1);
}

// Compound assignments such as `+=` count as blocking, and the message quotes the operator as
// written. A delay in front is not part of the range: for `#1 a = b;` it is 58..64, just `a = b;`.
TEST(AlwaysFfNonBlocking, Fixtures) {
  check_cases({"always-ff-non-blocking"},
              {
                  {"blocking and compound reported",
                   {},
                   "module m;\nalways_ff @(posedge clk) begin a = b; c += 1; d <= e; end\nendmodule\n",
                   "2:32 always-ff-non-blocking 41..47 blocking assignment `=` in `always_ff`; use `<=`\n"
                   "2:39 always-ff-non-blocking 48..55 blocking assignment `+=` in `always_ff`; use `<=`\n"},
                  {"other always keywords are not judged",
                   {},
                   "module m;\nalways @(posedge clk) a = b;\nalways_comb c = d;\nendmodule\n",
                   ""},
                  {"timing control and else branch",
                   {},
                   "module m;\nalways_ff @(posedge clk) if (r) a <= 0; else #1 a = b;\nendmodule\n",
                   "2:49 always-ff-non-blocking 58..64 blocking assignment `=` in `always_ff`; use `<=`\n"},
              });
}

// The range runs from the start of the statement, with a leading `unique`, to the closing
// parenthesis, so `unique case (s)` gives 22..37, while the message names only the case keyword.
// An empty `default: ;` is enough to pass.
TEST(CaseMissingDefault, Fixtures) {
  // The row with a comment fixes a limit of that range: it ends at the `)` inside the comment, at
  // byte 31, not at the real one. A generate case is judged too, with its own wording, but
  // `randcase` is not.
  check_cases(
      {"case-missing-default"},
      {
          {"unique case without default",
           {},
           "module m;\nalways_comb unique case (s) 1: a = 0; 2: a = 1; endcase\nendmodule\n",
           "2:13 case-missing-default 22..37 `case` statement has no `default` branch\n"},
          {"casez with an empty default passes",
           {},
           "module m;\nalways_comb casez (s) 1: a = 0; default: ; endcase\nendmodule\n",
           ""},
          {"keyword as written, case inside",
           {},
           "module m;\ninitial casex (s) 1: a = 0; endcase\nfunction f; case (s) inside 1: a = 0; endcase "
           "endfunction\nendmodule\n",
           "2:9 case-missing-default 18..27 `casex` statement has no `default` branch\n"
           "3:13 case-missing-default 58..66 `case` statement has no `default` branch\n"},
          {"the range ends at the first parenthesis after the expression, even one in a comment",
           {},
           "module m;\ninitial case ( s /* ) */ ) 1: ; endcase\nendmodule\n",
           "2:9 case-missing-default 18..31 `case` statement has no `default` branch\n"},
          {"randcase is not a case", {}, "module m;\ninitial randcase 1: a = 0; endcase\nendmodule\n", ""},
          {"generate case",
           {},
           "module m;\ncase (W) 1: wire a; endcase\ninitial case (s) 1: ; endcase\nendmodule\n",
           "2:1 case-missing-default 10..18 generate `case` has no `default` branch\n"
           "3:9 case-missing-default 46..54 `case` statement has no `default` branch\n"},
          {"generate case with default",
           {},
           "module m;\ncase (W) 1: wire a; default: ; endcase\nendmodule\n",
           ""},
      });
}

TEST(WireRegMixup, Fixtures) {
  // One source serves most rows, so only the file name decides the outcome. Its `logic` and `wire`
  // lines must never be reported.
  const std::string source = "module m;\nreg [3:0] q;\nlogic l;\nwire w;\nendmodule\n";
  const std::string found = "2:1 wire-reg-mixup 10..13 `reg` in a SystemVerilog file; use `logic`\n";
  // The extension is compared without case and must be `sv` or `svh`. The name `.sv` has no
  // extension, as its only dot comes first, so it is silent like `top`. The last row shows that
  // tokens are searched, not the parsed tree: the `reg` after `@@@` is still found.
  check_cases({"wire-reg-mixup"},
              {
                  {"upper-case extension counts", "top.SV", source, found},
                  {"svh", "a/top.svh", source, found},
                  {"verilog file", "top.v", source, ""},
                  {"no file name", std::nullopt, source, ""},
                  {"no extension", "top", source, ""},
                  {"dot file", ".sv", source, ""},
                  {"every reg token, unparsed text too", "x.sv", "module m;\nreg a; @@@ reg b;\nendmodule\n",
                   "2:1 wire-reg-mixup 10..13 `reg` in a SystemVerilog file; use `logic`\n"
                   "2:12 wire-reg-mixup 21..24 `reg` in a SystemVerilog file; use `logic`\n"},
              });
}

}  // namespace procedural_rules_test
}  // namespace vlog_linter
