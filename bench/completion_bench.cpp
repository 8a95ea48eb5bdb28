// Completion over the 5,000-file synthetic workspace (about 40 MB, some
// 50,000 modules and as many project words) written once to a temporary
// folder and indexed once: a word typed at module level (instantiations of
// the first 64 of the matching modules, planned from their files; and a word
// that only one module name contains), inside a statement, and after a
// backtick; and signature help inside the last
// instantiation of a 1 MB file. Targets in a release build: completion under
// 5 ms median, signature help under 2 ms.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"
#include "workspace_input.h"

namespace {

using tarvek_server::server::Server;

constexpr std::size_t kFiles = 5000;
constexpr std::size_t kBytesEach = 8000;

// The open document: a module whose body the cursor lines of each case follow.
constexpr const char* kTop =
    "module top;\n  logic clk, rst_n;\n  logic [31:0] a, b, sum;\n"
    "  initial begin\n    sum = a;\n    s\n  end\n"
    "  add\n"
    "  wire [`WID : 0] w;\n"
    "  cel\n"
    "endmodule\n";

class Project {
 public:
  Project() {
    for (const auto& f : tarvek_bench::synthetic_workspace(kFiles, kBytesEach)) tree_.write(f.path, f.text);
    tree_.write("src/cell/cell.sv",
                "module cell #(parameter int W = 8, parameter int D = 4)\n"
                "  (input logic clk, input logic [W-1:0] a, b, output logic [W-1:0] y);\nendmodule\n");
    auto [connection, peer] = tarvek_server::connection::Connection::memory();
    peer_ = std::move(peer);
    tarvek_server::protocol::ClientCapabilities client;
    server_ = std::make_unique<Server>(tarvek_server::state::Workspace{}, connection, client);
    server_->workspace.roots = {tree_.root()};
    server_->workspace.rebuild_index();
    top_uri_ = "file://" + tree_.path("src/top/top.sv");
    server_->workspace.set_document(top_uri_, kTop);

    // About 1 MB of instantiations, the last one still being written.
    std::string big = "module big;\n  logic clk;\n";
    for (int k = 0; big.size() < (1u << 20); ++k) {
      big += fmt::format("  cell #(.W(16)) u{0} (.clk(clk), .a(x{0}[3:0]), .b({{y{0}, z}}), .y(q{0}));\n", k);
    }
    big += "  cell #(.W(16)) u_last (.clk(clk), .a(x), ";
    big_offset_ = static_cast<std::uint32_t>(big.size());
    big += "\nendmodule\n";
    big_uri_ = "file://" + tree_.path("src/top/big.sv");
    server_->workspace.set_document(big_uri_, big);
  }

  Server& server() { return *server_; }
  const std::string& top_uri() const { return top_uri_; }
  tarvek_server::params::TextDocumentPositionParams big_position() const {
    const auto* d = server_->workspace.document(big_uri_);
    return {{big_uri_}, d->positions().position(big_offset_)};
  }

 private:
  tarvek_testing::ProjectTree tree_;
  tarvek_server::connection::MemoryPeer peer_;
  std::unique_ptr<Server> server_;
  std::string top_uri_;
  std::string big_uri_;
  std::uint32_t big_offset_ = 0;
};

Project& project() {
  static Project p;
  return p;
}

void run_completion(benchmark::State& state, tarvek_server::convert::Position position) {
  Project& p = project();
  const tarvek_server::params::CompletionParams params{{p.top_uri()}, position};
  std::size_t items = 0;
  for (auto _ : state) {
    auto out = tarvek_server::server::handle_completion(p.server().workspace, true, params);
    if (!out.ok() || out.value().is_null()) {
      state.SkipWithError("no completion");
      return;
    }
    items = out.value()["items"].size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["items"] = static_cast<double>(items);
}

void BM_CompletionModuleLevel(benchmark::State& state) { run_completion(state, {7, 5}); }
BENCHMARK(BM_CompletionModuleLevel)->Unit(benchmark::kMillisecond);

// A word that few module names contain: every indexed name is looked at.
void BM_CompletionModuleLevelFewMatches(benchmark::State& state) { run_completion(state, {9, 5}); }
BENCHMARK(BM_CompletionModuleLevelFewMatches)->Unit(benchmark::kMillisecond);

void BM_CompletionStatement(benchmark::State& state) { run_completion(state, {5, 5}); }
BENCHMARK(BM_CompletionStatement)->Unit(benchmark::kMillisecond);

void BM_CompletionAfterBacktick(benchmark::State& state) { run_completion(state, {8, 11}); }
BENCHMARK(BM_CompletionAfterBacktick)->Unit(benchmark::kMillisecond);

void BM_SignatureHelp1MB(benchmark::State& state) {
  Project& p = project();
  const auto params = p.big_position();
  for (auto _ : state) {
    auto out = tarvek_server::server::handle_signature_help(p.server().workspace, params);
    if (!out.ok() || out.value().is_null() || out.value()["activeParameter"] != 1) {
      state.SkipWithError("no signature");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_SignatureHelp1MB)->Unit(benchmark::kMillisecond);

}  // namespace
