// What a save costs the server's project model, without the protocol around
// it: the 5,000-file synthetic workspace (about 40 MB) on disk, indexed once,
// then one file rewritten and the sources collected again (the reads), or the
// whole index rebuilt from them (reads, index, candidates, include graph).
// bench/server_index_bench.cpp measures the same save through the server.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "disk_workspace.h"
#include "tarvek_server/project/state.h"

namespace workspace_save_bench {

using tarvek_bench::DiskWorkspace;

// Rewrites the middle file, alternately with a module more and as it was.
void save(const DiskWorkspace& disk, bool changed) {
  const std::size_t k = disk.files().size() / 2;
  const std::string& text = disk.files()[k].text;
  disk.write(k, changed ? text + "\nmodule added_on_save(input logic a);\nendmodule\n" : text);
}

// Times `step` on a workspace that indexed the files once, after each save.
template <typename Step>
void after_each_save(benchmark::State& state, Step step) {
  const DiskWorkspace& disk = tarvek_bench::disk_workspace();
  tarvek_server::state::Workspace w;
  w.roots = {disk.root()};
  w.rebuild_index();
  if (disk.root().empty() || w.indexed_files() != DiskWorkspace::kFiles)
    return state.SkipWithError("the workspace is incomplete");
  bool changed = false;
  for (auto _ : state) {
    state.PauseTiming();
    changed = !changed;
    save(disk, changed);
    state.ResumeTiming();
    step(w);
  }
  save(disk, false);
}

void BM_CollectSourcesAfterSave(benchmark::State& state) {
  after_each_save(state,
                  [](tarvek_server::state::Workspace& w) { benchmark::DoNotOptimize(w.collect_sources()); });
}

void BM_RebuildIndexAfterSave(benchmark::State& state) {
  after_each_save(state,
                  [](tarvek_server::state::Workspace& w) { benchmark::DoNotOptimize(w.rebuild_index()); });
}

}  // namespace workspace_save_bench

BENCHMARK(workspace_save_bench::BM_CollectSourcesAfterSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(workspace_save_bench::BM_RebuildIndexAfterSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
