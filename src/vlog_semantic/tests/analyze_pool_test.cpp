// Analysis that resolves uses on a pool of threads gives the model one thread
// gives, with any number of workers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "testing/corpus.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/dump.h"

namespace vlog_semantic {
namespace analyze_pool_test {

// The model's dump alone and on pools of 1, 2 and 7 workers; a failing row
// names its input and the pool.
void expect_same_model_on_pools(const std::string& source, const std::string& label) {
  const auto text = std::make_shared<const std::string>(source);
  const auto parsed = vlog_parser::parse_source_tolerant(text);
  const std::string alone = dump::semantics(analyze(parsed.file, *text));
  for (const unsigned workers : {1u, 2u, 7u}) {
    support::WorkerPool pool(workers);
    EXPECT_EQ(dump::semantics(analyze(parsed.file, *text, &pool)), alone)
        << label << " with " << workers << " workers";
  }
}

// Packages, imports, classes and modules whose uses (several thousand, so
// several tasks' worth) resolve locally, through imports and not at all.
std::string many_uses(int modules) {
  std::string out = "package p; typedef logic [3:0] nib_t; localparam int K = 2; endpackage\n";
  out +=
      "class base; int v; endclass\nclass c extends base; function int f(); return this.v + super.v; "
      "endfunction "
      "endclass\n";
  for (int m = 0; m < modules; ++m) {
    const std::string n = std::to_string(m);
    out += "module m" + n + " import p::*; (input logic clk, output nib_t q);\n";
    out += "  nib_t r" + n + "; logic [K:0] s;\n";
    out += "  always_ff @(posedge clk) begin r" + n + " <= q + p::K + missing_" + n + "; s <= r" + n +
           "[K]; end\n";
    out += "  m" + std::to_string(m + 1) + " u (.clk(clk), .q(r" + n + "));\n";
    out += "  for (genvar g = 0; g < K; g++) begin : b assign s[g] = r" + n + "[g] ^ undeclared; end\n";
    out += "endmodule : m" + n + "\n";
  }
  return out;
}

// Declarations at the top level between the modules, methods of a class near
// the start defined out of their class near the end, and a method defined out
// of its class inside a package: a large file is bound in parts, and these
// cross from one part into another or are bound once the parts are joined.
std::string across_parts(int modules) {
  std::string out = "class cx; extern function int f(); extern task t(); endclass\n";
  out += "typedef logic [1:0] two_t;\n" + many_uses(modules);
  const std::size_t middle = out.find("module m" + std::to_string(modules / 2) + " ");
  out.insert(middle,
             "import p::*;\nfunction automatic int helper(int x); return x + K; endfunction\nwire top_w;\n");
  out += "function int cx::f(); return helper(1); endfunction\ntask cx::t(); two_t v; endtask\n";
  out += "package q; class k; extern function int g(); endclass\n";
  out += "function int k::g(); return top_w; endfunction endpackage\n";
  return out;
}

TEST(AnalyzeOnPool, SameModelAsOnOneThread) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"few uses", "module a; wire w; assign w = x; endmodule\n"},
      {"many uses", many_uses(400)},
      {"across parts", across_parts(400)},
      // Which declaration keeps a top-level name depends on the order: the
      // second `m3` is in another part than the first.
      {"a module declared twice far apart", many_uses(400) + "module m3; wire again; endmodule\n"},
  };
  for (const auto& [label, source] : cases) expect_same_model_on_pools(source, label);
}

TEST(AnalyzeOnPool, CorpusModelsAsOnOneThread) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  support::WorkerPool pool(7);
  for (const auto& path : files) {
    const auto text = std::make_shared<const std::string>(tarvek_testing::read(path));
    const auto parsed = vlog_parser::parse_source_tolerant(text);
    EXPECT_EQ(dump::semantics(analyze(parsed.file, *text, &pool)),
              dump::semantics(analyze(parsed.file, *text)))
        << path;
    if (HasFailure()) return;  // one file says enough
  }
}

}  // namespace analyze_pool_test
}  // namespace vlog_semantic
