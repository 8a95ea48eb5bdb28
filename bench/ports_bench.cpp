// Port addition end to end (declaration check, locate, header edit, one
// connection per instance, splice verification, signature checks): a module
// instantiated in 200 files of the 5,000-file synthetic workspace. The warm
// row keeps a cache across iterations as the server does between requests;
// the Cold row builds everything from nothing.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "vlog_refactor/ports/add.h"
#include "workspace_input.h"

namespace {

using vlog_refactor::rename::Cache;
using vlog_refactor::rename::Source;

constexpr std::size_t kHosts = 200;  // files that instantiate the shared module

// The synthetic workspace plus a module `shared_cell` declared in its own
// file and instantiated in every 25th file; every other host has a signal
// named like the new port, so both kinds of connection are written.
const std::vector<Source>& workspace() {
  static const std::vector<Source> sources = [] {
    std::vector<Source> out;
    const auto files = tarvek_bench::synthetic_workspace(5000, 8000);
    for (std::size_t k = 0; k < files.size(); ++k) {
      std::string text = files[k].text;
      if (k % (files.size() / kHosts) == 0) {
        const char* extra = (k / (files.size() / kHosts)) % 2 == 0 ? ", en" : "";
        text += fmt::format("module host_{0};\n  logic a{1};\n  shared_cell u_{0}(.a(a));\nendmodule\n", k,
                            extra);
      }
      out.emplace_back(files[k].path, std::move(text));
    }
    out.emplace_back("src/shared/shared_cell.sv", "module shared_cell(input logic a);\nendmodule\n");
    return out;
  }();
  return sources;
}

void BM_AddPortAcrossWorkspace(benchmark::State& state) {
  const auto& sources = workspace();
  const bool warm = state.range(0) != 0;
  static Cache cache;
  const vlog_refactor::ports::ModuleTarget target = vlog_refactor::ports::module_target::Named{"shared_cell"};
  if (warm && !vlog_refactor::ports::add_port(sources, target, "input logic en", &cache)) {
    state.SkipWithError("the warming addition was refused");
    return;
  }
  std::uint32_t instances = 0;
  for (auto _ : state) {
    auto r = vlog_refactor::ports::add_port(sources, target, "input logic en", warm ? &cache : nullptr);
    if (!r) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    instances = r->instantiations;
    benchmark::DoNotOptimize(r);
  }
  state.counters["instances"] = static_cast<double>(instances);
}
BENCHMARK(BM_AddPortAcrossWorkspace)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddPortAcrossWorkspace)
    ->Name("BM_AddPortAcrossWorkspace/Cold")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
