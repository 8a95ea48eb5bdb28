// Analysis that resolves uses on a pool of threads gives the model one thread
// gives, with any number of workers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "testing/corpus.h"
#include "testing/register_top.h"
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

// One design unit of `blocks` blocks of items, large enough to be bound in
// parts: header ports given their types by body declarations far apart,
// imports, named generate blocks, functions and blocks with end labels,
// member uses of instances and a bind directive, in parts of their own.
std::string one_large_body(const std::string& keyword, int blocks) {
  std::string out = "package p; typedef logic [3:0] nib_t; localparam int K = 2; endpackage\n";
  out += "module leaf(input logic a, output logic y); assign y = a; endmodule\n";
  out += keyword + " big(clk";
  for (int b = 0; b < blocks; ++b) out += ", in" + std::to_string(b);
  out += ");\n  input clk;\n";
  for (int b = 0; b < blocks; ++b) {
    const std::string n = std::to_string(b);
    out += "  input nib_t in" + n + ";\n";
    if (b % 50 == 7) out += "  import p::*;\n";
    out += "  logic [K:0] s" + n + "; wire w" + n + " = in" + n + "[0] | s" + n + "[1] | unknown" + n + ";\n";
    out += "  leaf u" + n + " (.a(w" + n + "), .y(s" + n + "[0]));\n";
    out += "  assign s" + n + "[2] = u" + n + ".y & clk;\n";
    out += "  for (genvar g = 0; g < K; g++) begin : gen" + n + " wire t; assign t = s" + n +
           "[g]; end : gen" + n + "\n";
    out += "  function automatic int f" + n + "(int x); return x + K + gen" + n + "[0].t; endfunction : f" +
           n + "\n";
    out += "  always_comb begin : blk" + n + " logic v; v = f" + n + "(1) != 0; end : blk" + n + "\n";
  }
  out += "  bind leaf leaf extra (.a(clk), .y());\n";
  return out + "end" + keyword + " : big\n";
}

// A package of `count` parameters, types, functions and classes whose
// methods are defined out of their class, each further on than the last.
std::string large_package(int count) {
  std::string out = "package big;\n  localparam int P0 = 0;\n";
  for (int i = 1; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string before = std::to_string(i - 1);
    out += "  localparam int P" + n + " = P" + before + " + 1; typedef logic [P" + n + ":0] t" + n + ";\n";
    out += "  function automatic t" + n + " f" + n + "(t" + before + " x); return x + P" + before +
           "; endfunction\n";
    out += "  class c" + n + "; extern function int g(); endclass\n";
    if (i > 1) out += "  function int c" + before + "::g(); return f" + n + "(P" + n + "); endfunction\n";
  }
  return out + "endpackage : big\n";
}

// Modules in every part whose `foreach` keys take the class that indexes
// their array: the keys' records join those of the other parts.
std::string keyed_loops(int modules) {
  std::string out = "class item; int hits; function void mark(); endfunction endclass\n";
  for (int m = 0; m < modules; ++m) {
    const std::string n = std::to_string(m);
    out += "module k" + n + "; int kids" + n + "[item]; int sized[4];\n";
    out += "  initial begin foreach (kids" + n + "[k]) k.mark(); foreach (sized[i]) i.mark(); end\n";
    out += "endmodule\n";
  }
  return out;
}

TEST(AnalyzeOnPool, SameModelAsOnOneThread) {
  const std::string body = one_large_body("module", 300);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"few uses", "module a; wire w; assign w = x; endmodule\n"},
      {"many uses", many_uses(400)},
      {"across parts", across_parts(400)},
      // Which declaration keeps a top-level name depends on the order: the
      // second `m3` is in another part than the first.
      {"a module declared twice far apart", many_uses(400) + "module m3; wire again; endmodule\n"},
      {"one large module", one_large_body("module", 300)},
      {"one large interface", one_large_body("interface", 300)},
      {"a register top", tarvek_testing::register_top(150)},
      // The second `w7` is in another part of the body than the first.
      {"a name declared twice far apart in one module",
       std::string(body).insert(body.rfind("endmodule"), "  wire w7;\n")},
      {"a large package", large_package(1500)},
  };
  for (const auto& [label, source] : cases) expect_same_model_on_pools(source, label);
}

TEST(AnalyzeOnPool, ForeachKeysTypedInEveryPart) {
  constexpr int kModules = 1500;
  const std::string source = keyed_loops(kModules);
  expect_same_model_on_pools(source, "foreach keys in every part");
  const auto text = std::make_shared<const std::string>(source);
  const auto parsed = vlog_parser::parse_source_tolerant(text);
  support::WorkerPool pool(7);
  const Semantics sem = analyze(parsed.file, *text, &pool);
  int marks = 0;
  for (const model::Reference& r : sem.references) {
    const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
    if (r.name == "mark" && local && sem.symbol(local->symbol).kind == model::SymbolKind::Function) ++marks;
  }
  EXPECT_EQ(marks, kModules);  // the keys of `kids`, none of `sized`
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
