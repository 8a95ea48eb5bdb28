// Port addition end to end (declaration check, locate, header edit, one
// connection per instance, splice verification, signature checks): a module
// instantiated in 200 files of the 5,000-file synthetic workspace. The warm
// row keeps a cache across iterations as the server does between requests;
// the Cold row builds everything from nothing. Each row reports the heap the
// process holds after it (the warm cache included) and its peak resident
// memory: run one row a process (--benchmark_filter) to read that peak as
// the row's own.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "memory.h"
#include "vlog_refactor/ports/add.h"
#include "workspace_input.h"

namespace {

using vlog_refactor::scope::Cache;
using vlog_refactor::scope::Source;

constexpr std::size_t kHosts = 200;  // files that instantiate the shared module

// Every other host declares `en`, the new port's name, so both kinds of
// connection are written.
const std::vector<Source>& workspace() {
  static const std::vector<Source> sources = tarvek_bench::shared_cell_workspace(kHosts, "en");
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
  state.counters["heap_mb"] = tarvek_bench::heap_mb();
  state.counters["peak_rss_mb"] = tarvek_bench::peak_resident_mb();
}
BENCHMARK(BM_AddPortAcrossWorkspace)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddPortAcrossWorkspace)
    ->Name("BM_AddPortAcrossWorkspace/Cold")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
