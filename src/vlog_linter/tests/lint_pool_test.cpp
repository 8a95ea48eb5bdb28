// A lint run whose rules share the context on a pool of threads finds what
// a run on one thread finds, in the same order, with any number of workers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lint_fixture.h"
#include "support/worker_pool.h"
#include "testing/corpus.h"

namespace vlog_linter {
namespace lint_pool_test {

// The dump of every rule's findings (the model and the signal table built on
// first use), alone and then on pools of 1, 2 and 7 workers; a failing row
// names its input and the pool.
void expect_same_on_pools(const std::string& source, const std::string& label) {
  const testing::Parsed p(source);
  const std::string alone = p.dump(p.lint(registry::all_rules(), "top.sv"));
  for (const unsigned workers : {1u, 2u, 7u}) {
    support::WorkerPool pool(workers);
    auto ctx = p.context("top.sv");
    EXPECT_EQ(p.dump(vlog_linter::lint(ctx, registry::all_rules(), &pool)), alone)
        << label << " with " << workers << " workers";
  }
}

TEST(LintOnPool, SameFindingsAsOnOneThread) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"waivers used, unused, unknown and malformed",
       "module Bad_name (input a, output y);\n"
       "\twire unused_w;  \n"
       "  reg r;  // tarvek: waive no-trailing-whitespace\n"
       "  // tarvek: waive-start no-tabs\n\tassign y = a;\n  // tarvek: waive-stop no-tabs\n"
       "  // tarvek: waive unused-signal\n  // tarvek: waive no-such-rule\n  // tarvek: waive\n"
       "  always_ff @(posedge a) r = a;\n  always_comb begin case (a) 1: y <= 0; endcase end\n"
       "  assign r = a;\n  assign r = ~a;\nendmodule\n"},
      {"signals across modules",
       "module m1(input logic clk, output logic q); logic d, e; always_ff @(posedge clk) q <= d; endmodule\n"
       "module m2; wire w; wire v = w; typedef enum {A, b} e_t; parameter p = 1; endmodule\n"},
  };
  for (const auto& [label, source] : cases) expect_same_on_pools(source, label);
}

TEST(LintOnPool, CorpusFindingsAsOnOneThread) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  support::WorkerPool pool(7);
  for (const auto& path : files) {
    const std::string source = tarvek_testing::read(path);
    if (!vlog_parser::lexer::tokenize(source).ok()) continue;
    const testing::Parsed p(source);
    auto ctx = p.context(path.string());
    EXPECT_EQ(p.dump(vlog_linter::lint(ctx, registry::all_rules(), &pool)),
              p.dump(p.lint(registry::all_rules(), path.string())))
        << path;
    if (HasFailure()) return;  // one file says enough
  }
}

}  // namespace lint_pool_test
}  // namespace vlog_linter
