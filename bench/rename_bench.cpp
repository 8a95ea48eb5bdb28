// Symbol rename end to end (locate, occurrences, edits, the check of the
// name's other spellings, lexical and meaning checks): a module instantiated across the 5,000-file synthetic
// workspace, a signal local to one module of a 1 MB file, and a signal used
// 60,000 times in one module of a 1 MB file (rename and references). All keep a
// cache across iterations as the server does between requests, and alternate
// between two new names so that every iteration analyses its edited files
// anew; the Cold rows build everything from nothing.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus_input.h"
#include "vlog_refactor/references/references.h"
#include "vlog_refactor/rename/rename.h"
#include "workspace_input.h"

namespace {

using vlog_refactor::scope::Cache;
using vlog_refactor::scope::Source;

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

// A 1 MB file whose first module reads its input `sig` 60,000 times, ten
// times on each of 6,000 lines, followed by plausible RTL.
const std::vector<Source>& dense_file() {
  static const std::vector<Source> sources = [] {
    constexpr int kLines = 6000;
    std::string text = fmt::format("module dense(input logic sig, output logic [{}:0] y);\n", kLines - 1);
    for (int i = 0; i < kLines; ++i) {
      text += fmt::format("  assign y[{}] = sig ^ sig ^ sig ^ sig ^ sig ^ sig ^ sig ^ sig ^ sig ^ sig;\n", i);
    }
    text += "endmodule\n";
    text += tarvek_bench::synthetic_text((1 << 20) - std::min<std::size_t>(text.size(), 1 << 19));
    return std::vector<Source>{{"src/dense.sv", std::move(text)}};
  }();
  return sources;
}

std::uint32_t dense_offset() { return static_cast<std::uint32_t>(dense_file()[0].second.find("sig")); }

// Target: 300 ms. Release build, shared 8-core machine under load: see the
// figures in the commit that added it.
void BM_RenameDenseSignal1MB(benchmark::State& state) {
  const auto& sources = dense_file();
  run(state, sources, sources[0].first, dense_offset(), true);
}
BENCHMARK(BM_RenameDenseSignal1MB)->Unit(benchmark::kMillisecond);

// Target: 100 ms.
void BM_ReferencesDenseSignal1MB(benchmark::State& state) {
  const auto& sources = dense_file();
  Cache cache;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto r =
        vlog_refactor::references::find_references(sources, sources[0].first, dense_offset(), true, &cache);
    if (!r) {
      state.SkipWithError("no references");
      return;
    }
    found = r->size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["references"] = static_cast<double>(found);
}
BENCHMARK(BM_ReferencesDenseSignal1MB)->Unit(benchmark::kMillisecond);

}  // namespace
