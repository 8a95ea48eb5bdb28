// Inlay hints in an open 1 MB file of modules whose instantiations connect
// half of their values by position and half by name, in a 500-file synthetic
// workspace indexed once: over a 60-line window at the file's end, as an
// editor asks for the visible lines on every scroll (target in a release
// build: under 10 ms; it walks every instantiation of the file but plans only
// the modules seen in the window), and over the whole file, where the answer
// of some 55,000 hints is what costs: building and freeing that many JSON
// objects takes most of the time, the walk and the plans about 1 ms.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>

#include "indexed_server.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"
#include "workspace_input.h"

namespace {

using tarvek_server::server::Server;

constexpr std::size_t kFiles = 500;
constexpr std::size_t kBytesEach = 8000;
constexpr std::size_t kCells = 8;

std::string big_text() {
  std::string big;
  for (std::size_t m = 0; big.size() < (1u << 20); ++m) {
    big += fmt::format("module big{};\n  logic clk;\n", m);
    for (std::size_t k = 0; k < 20; ++k) {
      const std::size_t cell = (m + k) % kCells;
      if (k % 2 == 0) {
        big += fmt::format("  cell{0} #(16, 4) u{1} (clk, x{1}[3:0], {{y{1}, z}}, q{1});\n", cell, k);
      } else {
        big += fmt::format("  cell{0} #(.W(16)) u{1} (.clk(clk), .a(x{1}), .b(y{1}), .y(q{1}));\n", cell, k);
      }
    }
    big += "endmodule\n";
  }
  return big;
}

class Project {
 public:
  Project() {
    for (const auto& f : tarvek_bench::synthetic_workspace(kFiles, kBytesEach)) tree_.write(f.path, f.text);
    for (std::size_t c = 0; c < kCells; ++c) {
      tree_.write(fmt::format("src/cell/cell{}.sv", c),
                  fmt::format("module cell{} #(parameter int W = 8, parameter int D = 4)\n"
                              "  (input logic clk, input logic [W-1:0] a, b, output logic [W-1:0] y);\n"
                              "endmodule\n",
                              c));
    }
    indexed_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
    server_ = indexed_->server.get();
    uri_ = "file://" + tree_.path("src/top/big.sv");
    server_->workspace.set_document(uri_, big_text());
  }

  Server& server() { return *server_; }
  const std::string& uri() const { return uri_; }
  std::uint32_t lines() const {
    return static_cast<std::uint32_t>(server_->workspace.document(uri_)->line_index.line_starts().size());
  }

 private:
  tarvek_testing::ProjectTree tree_;
  std::string uri_;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed_;
  Server* server_ = nullptr;
};

Project& project() {
  static Project p;
  return p;
}

void run(benchmark::State& state, std::uint32_t first_line, std::uint32_t last_line) {
  Project& p = project();
  const tarvek_server::params::InlayHintParams params{{p.uri()}, {{first_line, 0}, {last_line, 0}}};
  std::size_t hints = 0;
  for (auto _ : state) {
    auto out = tarvek_server::server::handle_inlay_hint(p.server().workspace, params);
    if (!out.ok() || out.value().empty()) {
      state.SkipWithError("no hints");
      return;
    }
    hints = out.value().size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["hints"] = static_cast<double>(hints);
}

void BM_InlayHints1MB(benchmark::State& state) {
  const std::uint32_t last = project().lines();
  run(state, last - 60, last);
}
BENCHMARK(BM_InlayHints1MB)->Unit(benchmark::kMillisecond);

void BM_InlayHintsWholeRange1MB(benchmark::State& state) { run(state, 0, project().lines()); }
BENCHMARK(BM_InlayHintsWholeRange1MB)->Unit(benchmark::kMillisecond);

}  // namespace
