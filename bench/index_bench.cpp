// The workspace index: a cold build over the real-world corpus and over a
// synthetic workspace of 5,000 files (about 40 MB), that build on 1 to 8
// threads, a rebuild of that workspace after one file changed, and the heap
// the index keeps.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_semantic/index_builder.h"
#include "vlog_semantic/workspace.h"
#include "workspace_input.h"

namespace {

using tarvek_bench::WorkspaceFile;
using vlog_semantic::workspace::FileText;
using vlog_semantic::workspace::IndexBuilder;
using vlog_semantic::workspace::WorkspaceIndex;

const std::vector<WorkspaceFile>& corpus() {
  static const std::vector<WorkspaceFile> files = tarvek_bench::corpus_files();
  return files;
}

const std::vector<WorkspaceFile>& synthetic() {
  static const std::vector<WorkspaceFile> files = tarvek_bench::synthetic_workspace(5000, 8000);
  return files;
}

std::vector<FileText> views(const std::vector<WorkspaceFile>& files) {
  std::vector<FileText> out;
  for (const WorkspaceFile& f : files) out.push_back({f.path, f.text});
  return out;
}

std::size_t total_bytes(const std::vector<WorkspaceFile>& files) {
  std::size_t n = 0;
  for (const WorkspaceFile& f : files) n += f.text.size();
  return n;
}

void run_cold_build(benchmark::State& state, const std::vector<WorkspaceFile>& files) {
  if (files.empty()) {
    state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
    return;
  }
  const std::vector<FileText> input = views(files);
  for (auto _ : state) {
    WorkspaceIndex index = WorkspaceIndex::build(input);
    benchmark::DoNotOptimize(index.defs.size());
    state.PauseTiming();  // dropping the index is not part of building it
    index = WorkspaceIndex{};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(files)));
  state.counters["files"] = static_cast<double>(files.size());
}

void BM_ColdBuildCorpus(benchmark::State& state) { run_cold_build(state, corpus()); }

void BM_ColdBuildSynthetic5000(benchmark::State& state) { run_cold_build(state, synthetic()); }

// The cold build through the incremental builder on a pool of `range(0)`
// workers besides the calling thread (0: one file at a time, as before the
// pool), the index added in path order either way.
void BM_ColdUpdateSynthetic5000(benchmark::State& state) {
  const std::vector<FileText> input = views(synthetic());
  support::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    IndexBuilder builder;
    benchmark::DoNotOptimize(builder.update(input, {}, {}, &pool));
    state.PauseTiming();  // dropping the index is not part of building it
    builder = IndexBuilder{};
    state.ResumeTiming();
  }
  state.counters["threads"] = static_cast<double>(pool.workers() + 1);
}

// Each iteration changes the text of one file in the middle of the
// workspace (alternately adding and removing a module) and rebuilds.
void BM_RebuildOneFile(benchmark::State& state) {
  const std::vector<WorkspaceFile>& files = synthetic();
  std::vector<FileText> input = views(files);
  const std::size_t k = files.size() / 2;
  const std::string changed = files[k].text + "\nmodule added_in_rebuild(input logic a);\nendmodule\n";
  IndexBuilder builder;
  builder.update(input);
  bool toggle = false;
  std::size_t analysed = 0;
  for (auto _ : state) {
    toggle = !toggle;
    input[k].text = toggle ? std::string_view(changed) : std::string_view(files[k].text);
    analysed += builder.update(input);
  }
  state.counters["analysed_per_rebuild"] =
      static_cast<double>(analysed) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

// Heap bytes in use, as the allocator counts them.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

// The heap the index keeps after a cold build, and what the incremental
// builder keeps (the index and what it needs to take a file out again), both
// over the bytes of source. The input texts are allocated beforehand, and each
// file's tree is freed before the next is parsed, so neither is counted. The
// index only grows while it is built, so what it keeps is also its peak.
void run_memory(benchmark::State& state, const std::vector<WorkspaceFile>& files) {
  if (files.empty()) {
    state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
    return;
  }
  const std::vector<FileText> input = views(files);
  const double source = static_cast<double>(total_bytes(files));
  for (auto _ : state) {
    const std::size_t base = heap_in_use();
    {
      const WorkspaceIndex index = WorkspaceIndex::build(input);
      state.counters["index_per_source_byte"] = static_cast<double>(heap_in_use() - base) / source;
    }
    {
      IndexBuilder builder;
      builder.update(input);
      state.counters["builder_per_source_byte"] = static_cast<double>(heap_in_use() - base) / source;
    }
  }
}

void BM_IndexMemoryCorpus(benchmark::State& state) { run_memory(state, corpus()); }
void BM_IndexMemorySynthetic5000(benchmark::State& state) { run_memory(state, synthetic()); }

}  // namespace

BENCHMARK(BM_ColdBuildCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdBuildSynthetic5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdUpdateSynthetic5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(7);
BENCHMARK(BM_RebuildOneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexMemoryCorpus)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IndexMemorySynthetic5000)->Unit(benchmark::kMillisecond)->Iterations(1);
