// Throughput of tokenize + tolerant parse + analyze in MB/s, one thread, file
// by file over the real-world corpus (as the server and the index see files);
// and the analysis alone of the 1 MB synthetic file, as a keystroke in an open
// document makes it, on one thread and on a pool of every processor.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "corpus_input.h"
#include "support/worker_pool.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"

namespace {

void BM_AnalyzeCorpus(benchmark::State& state) {
  static const std::vector<std::shared_ptr<const std::string>> files = [] {
    std::vector<std::shared_ptr<const std::string>> out;
    for (std::string& text : tarvek_bench::corpus_texts())
      out.push_back(std::make_shared<const std::string>(std::move(text)));
    return out;
  }();
  if (files.empty()) {
    state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
    return;
  }
  std::size_t bytes = 0;
  for (const auto& text : files) bytes += text->size();
  auto run_all = [&] {
    for (const auto& text : files) {
      auto parsed = vlog_parser::parse_source_tolerant(text);
      auto semantics = vlog_semantic::analyze(parsed.file, *text);
      benchmark::DoNotOptimize(semantics);
    }
  };
  run_all();  // untimed: the figure is for a warm process that reuses freed memory
  for (auto _ : state) run_all();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void analyze_synthetic(benchmark::State& state, bool on_pool) {
  static const auto text = std::make_shared<const std::string>(tarvek_bench::synthetic_text(1u << 20));
  static const auto parsed = vlog_parser::parse_source_tolerant(text);
  support::WorkerPool pool(support::available_processors() - 1);
  std::size_t scopes = 0, symbols = 0, references = 0;
  for (auto _ : state) {
    const auto semantics = vlog_semantic::analyze(parsed.file, *text, on_pool ? &pool : nullptr);
    scopes = semantics.scopes.size();
    symbols = semantics.symbols.size();
    references = semantics.references.size();
  }
  state.counters["scopes"] = static_cast<double>(scopes);
  state.counters["symbols"] = static_cast<double>(symbols);
  state.counters["references"] = static_cast<double>(references);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

void BM_AnalyzeSynthetic1MB(benchmark::State& state) { analyze_synthetic(state, false); }
void BM_AnalyzeSynthetic1MBOnPool(benchmark::State& state) { analyze_synthetic(state, true); }

}  // namespace

BENCHMARK(BM_AnalyzeCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeSynthetic1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeSynthetic1MBOnPool)->Unit(benchmark::kMillisecond);
