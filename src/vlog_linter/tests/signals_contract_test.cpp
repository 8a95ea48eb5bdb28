// The contract between the parser, the semantic model and the signal table:
// every identifier the scanner records as written is a name the model
// recorded at the same offset, so that joining writes and reads by offset
// loses nothing. Checked on fixtures for every form of write and on every
// corpus file (TARVEK_CORPUS_DIR); the corpus also runs all sixteen rules
// twice and expects the same findings.

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "lint_fixture.h"
#include "testing/corpus.h"
#include "vlog_linter/signal_scanner.h"
#include "vlog_semantic/analyze.h"

namespace vlog_linter::signals {
namespace signals_contract_test {

using tarvek_testing::corpus_files;
using tarvek_testing::read;
using testing::Parsed;

// Written identifiers with no reference and no declared name at their start,
// as "line:column text", in offset order.
std::vector<std::string> unmatched_writes(const Parsed& p) {
  const auto model = vlog_semantic::analyze(p.parsed().file, p.text());
  std::unordered_set<std::uint32_t> named;
  for (const auto& ref : model.references) named.insert(ref.range.start);
  // A loop variable declared in a for-loop initialisation is a symbol.
  for (const auto& sym : model.symbols) named.insert(sym.name_range.start);
  auto ctx = p.context();
  Scanner scanner(model);
  scanner.run(p.parsed().file, ctx.tokens);
  std::vector<std::uint32_t> missing;
  for (const std::uint32_t at : scanner.writes) {
    if (!named.contains(at)) missing.push_back(at);
  }
  std::sort(missing.begin(), missing.end());
  std::vector<std::string> out;
  for (const std::uint32_t at : missing) {
    const auto [line, column] = p.lines().line_col(at);
    std::size_t end = at;
    while (end < p.text().size() && (std::isalnum(static_cast<unsigned char>(p.text()[end])) != 0 ||
                                     p.text()[end] == '_' || p.text()[end] == '$'))
      ++end;
    out.push_back(std::to_string(line) + ":" + std::to_string(column) + " " + p.text().substr(at, end - at));
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(SignalsContract, EveryWriteIsARecordedName) {
  const std::string_view sources[] = {
      "module m;\nlogic a, b, c; logic [3:0] v; s_t s;\n"
      "assign {a, b} = 2'b0;\nassign v[1:0] = 0, v[3] = 1;\nassign (c) = 1'b1;\n"
      "always_comb begin s.f = a; {>>{a, b}} = v; c++; --c; c += 1; end\n"
      "endmodule\n",
      "module m;\ninteger i; logic [3:0] q; event e; logic f;\n"
      "always @* for (i = 0; i < 4; i++) q[i] = 0;\n"
      "always @* for (int k = 0, j = 1; k < 4; k += 1, j--) q[k] <= j;\n"
      "initial begin -> e; force f = 1; release f; deassign f; #1 q = '0; end\n"
      "final q = 1;\n"
      "endmodule\n",
      "module m;\nlogic a; logic [1:0] b;\n"
      "function automatic int f(input int x); int y; y = x; a = 1; return y; endfunction\n"
      "task t; output o; o = a; b[0] = 1; endtask\n"
      "generate for (genvar g = 0; g < 2; g++) begin : l assign b[g] = a; end endgenerate\n"
      "generate if (1) begin logic n; assign n = a; end else begin assign a = 0; end endgenerate\n"
      "generate case (1) 0: assign a = 1; default: begin always_comb a = 0; end endcase endgenerate\n"
      "endmodule\n",
      "module m(input logic clk, output logic q);\n"
      "always_ff @(posedge clk) if (clk) q <= 1; else case (q) 1: q <= 0; default: q <= q; endcase\n"
      "always_ff @(posedge clk) begin : blk logic t; t = q; q <= t; end\n"
      "always @* repeat (2) while (q) q = 0;\n"
      "always @* foreach (arr[i]) arr[i] = 0;\n"
      "endmodule\n",
  };
  for (const auto source : sources) {
    const Parsed p{std::string(source)};
    EXPECT_EQ(joined(unmatched_writes(p)), "") << source;
    EXPECT_TRUE(p.parsed().diagnostics.empty()) << source;
  }
}

TEST(SignalsContract, CorpusWritesAreRecordedNamesAndLintingIsRepeatable) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  std::size_t signal_findings = 0;
  for (const auto& path : files) {
    const std::string source = read(path);
    if (!vlog_parser::lexer::tokenize(source).ok()) continue;
    const Parsed p(source);
    EXPECT_EQ(joined(unmatched_writes(p)), "") << path;
    const auto first = p.lint(registry::all_rules(), path.string());
    const auto second = p.lint(registry::all_rules(), path.string());
    EXPECT_EQ(p.dump(first), p.dump(second)) << path;
    signal_findings += std::count_if(first.begin(), first.end(), [](const violation::Violation& v) {
      return v.rule == "multiply-driven" || v.rule == "undriven-net" || v.rule == "unused-signal";
    });
    if (HasFailure()) return;  // one broken file says enough
  }
  EXPECT_GT(signal_findings, 0u);
}

}  // namespace signals_contract_test
}  // namespace vlog_linter::signals
