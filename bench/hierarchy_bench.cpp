// The design hierarchy over the 5,000-file synthetic workspace (about 40 MB)
// written once to a temporary folder and indexed once: the code lenses of an
// open file declaring 200 modules, each instantiated in the workspace, and the
// incoming calls of a module instantiated in 100 files. Targets in a release
// build: lenses under 20 ms, incoming calls under 50 ms. Both count from the
// instantiation sites kept with the index, so no file is read or parsed.
// BM_SitesOfFile is what keeping them adds to indexing one 8 KB file that
// instantiates 40 modules.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "corpus_input.h"
#include "indexed_server.h"
#include "tarvek_server/project/sites.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"
#include "vlog_parser/parser/parse.h"
#include "workspace_input.h"

namespace {

using tarvek_server::server::Server;

constexpr std::size_t kFiles = 5000;
constexpr std::size_t kBytesEach = 8000;
constexpr std::size_t kModules = 200;  // declared by the lens file
constexpr std::size_t kHosts = 100;    // files that instantiate the shared module

// The workspace on disk, with `shared_cell` instantiated in every 50th file
// and each module of the lens file in two other files; removed at the end.
class Project {
 public:
  Project() {
    const auto files = tarvek_bench::synthetic_workspace(kFiles, kBytesEach);
    for (std::size_t k = 0; k < files.size(); ++k) {
      std::string text = files[k].text;
      if (k % (kFiles / kHosts) == 0) {
        text += fmt::format("module host_{0};\n  logic a;\n  shared_cell u_{0}(.a(a));\nendmodule\n", k);
      }
      if (k % (kFiles / kModules / 2) == 0) {
        text += fmt::format("module lens_host_{0};\n  lens_m{1} u_{0}();\nendmodule\n", k, k % kModules);
      }
      tree_.write(files[k].path, text);
    }
    tree_.write("src/shared/shared_cell.sv", "module shared_cell(input logic a);\nendmodule\n");
    for (std::size_t m = 0; m < kModules; ++m) {
      lens_text_ +=
          fmt::format("module lens_m{}(input logic a, output logic y);\n  assign y = a;\nendmodule\n", m);
    }
    tree_.write("src/lens/modules.sv", lens_text_);

    indexed_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
    server_ = indexed_->server.get();
    lens_uri_ = "file://" + tree_.path("src/lens/modules.sv");
    server_->workspace.set_document(lens_uri_, lens_text_);
  }

  Server& server() { return *server_; }
  const std::string& lens_uri() const { return lens_uri_; }
  std::string shared_uri() const { return "file://" + tree_.path("src/shared/shared_cell.sv"); }

 private:
  tarvek_testing::ProjectTree tree_;
  std::string lens_text_;
  std::string lens_uri_;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed_;
  Server* server_ = nullptr;
};

Project& project() {
  static Project p;
  return p;
}

void BM_CodeLenses(benchmark::State& state) {
  Project& p = project();
  const tarvek_server::params::CodeLensParams params{{p.lens_uri()}};
  std::size_t lenses = 0;
  for (auto _ : state) {
    auto out = tarvek_server::server::handle_code_lens(p.server().workspace, params);
    if (!out.ok()) {
      state.SkipWithError("no lenses");
      return;
    }
    lenses = out.value().size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["lenses"] = static_cast<double>(lenses);
}
BENCHMARK(BM_CodeLenses)->Unit(benchmark::kMillisecond);

void BM_IncomingCalls(benchmark::State& state) {
  Project& p = project();
  tarvek_server::params::HierarchyItemParams params;
  params.item.name = "shared_cell";
  params.item.uri = p.shared_uri();
  std::size_t calls = 0;
  for (auto _ : state) {
    auto out = tarvek_server::server::handle_incoming_calls(p.server().workspace, params);
    if (!out.ok()) {
      state.SkipWithError("no calls");
      return;
    }
    calls = out.value().size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["callers"] = static_cast<double>(calls);
}
BENCHMARK(BM_IncomingCalls)->Unit(benchmark::kMillisecond);

void BM_SitesOfFile(benchmark::State& state) {
  // About 8 KB: adders and a wrapper instantiating 40 of them.
  std::string text = tarvek_bench::synthetic_text(6000) + "module wrapper(input logic clk, rst_n);\n";
  for (int k = 0; k < 40; ++k) text += fmt::format("  adder_0 u{}(.clk(clk), .rst_n(rst_n));\n", k);
  text += "endmodule\n";
  const auto file = vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(text)).file;
  std::size_t sites = 0;
  for (auto _ : state) {
    auto out = tarvek_server::sites::sites_of(file);
    sites = out.sites.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["sites"] = static_cast<double>(sites);
}
BENCHMARK(BM_SitesOfFile)->Unit(benchmark::kMicrosecond);

}  // namespace
