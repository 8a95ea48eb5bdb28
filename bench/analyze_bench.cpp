// Throughput of tokenize + tolerant parse + analyze in MB/s, one thread, file
// by file over the real-world corpus (as the server and the index see files).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "corpus_input.h"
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

}  // namespace

BENCHMARK(BM_AnalyzeCorpus)->Unit(benchmark::kMillisecond);
