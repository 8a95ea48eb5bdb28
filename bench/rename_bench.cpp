// Symbol rename end to end (locate, occurrences, edits, the check of the
// name's other spellings, lexical and meaning checks): a module instantiated across the 5,000-file synthetic
// workspace, and a signal local to one module of a 1 MB file. Both keep a
// cache across iterations as the server does between requests, and alternate
// between two new names so that every iteration analyses its edited files
// anew; the Cold rows build everything from nothing.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "corpus_input.h"
#include "vlog_refactor/rename/rename.h"
#include "workspace_input.h"

namespace {

using vlog_refactor::rename::Cache;
using vlog_refactor::rename::Source;

constexpr std::size_t kHosts = 100;  // files that instantiate the shared module

const std::vector<Source>& workspace() {
  static const std::vector<Source> sources = tarvek_bench::shared_cell_workspace(kHosts);
  return sources;
}

const std::vector<Source>& big_file() {
  static const std::vector<Source> sources = {{"src/big.sv", tarvek_bench::synthetic_text(1 << 20)}};
  return sources;
}

void run(benchmark::State& state, const std::vector<Source>& sources, const std::string& path,
         std::uint32_t offset, bool warm) {
  // Outlives the warm-up run, which is a call of its own.
  static Cache cache;
  const char* names[] = {"renamed_a", "renamed_b"};
  std::size_t files = 0;
  int i = 0;
  // A server that answered a request before: its cache holds the project.
  if (warm && !vlog_refactor::rename::rename(sources, path, offset, names[i++ % 2], &cache)) {
    state.SkipWithError("the warming rename was refused");
    return;
  }
  for (auto _ : state) {
    auto r = vlog_refactor::rename::rename(sources, path, offset, names[i++ % 2], warm ? &cache : nullptr);
    if (!r) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    files = r->edits.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["edited_files"] = static_cast<double>(files);
}

void BM_RenameModuleAcrossWorkspace(benchmark::State& state) {
  const auto& sources = workspace();
  run(state, sources, sources.back().first, 7, state.range(0) != 0);
}
BENCHMARK(BM_RenameModuleAcrossWorkspace)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameModuleAcrossWorkspace)
    ->Name("BM_RenameModuleAcrossWorkspace/Cold")
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_RenameLocalSignal1MB(benchmark::State& state) {
  const auto& sources = big_file();
  const std::string& text = sources[0].second;
  // `count` of the module in the middle of the file.
  const std::size_t module = text.find("module adder_", text.size() / 2);
  const std::size_t at = text.find("count", module);
  run(state, sources, sources[0].first, static_cast<std::uint32_t>(at), state.range(0) != 0);
}
BENCHMARK(BM_RenameLocalSignal1MB)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameLocalSignal1MB)
    ->Name("BM_RenameLocalSignal1MB/Cold")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
