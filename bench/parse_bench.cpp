// Throughput of tokenize + tolerant parse in MB/s, one thread: over the
// real-world corpus concatenated into one text and over a large synthetic
// SystemVerilog file. The counters show the diagnostics (the synthetic text
// must have none) and the memory a parse holds (tokens + tree) per text byte.
// parse_corpus gives the cold figures, file by file.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "corpus_input.h"
#include "vlog_parser/parser/parse.h"

namespace {

void run_parse(benchmark::State& state, const std::shared_ptr<const std::string>& text) {
  if (text->empty()) {
    state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
    return;
  }
  std::size_t diagnostics = 0;
  std::size_t held = 0;
  // One untimed parse first: the figures are for a warm process, whose freed
  // memory is reused (a first touch of fresh pages costs more than parsing).
  benchmark::DoNotOptimize(vlog_parser::parse_source_tolerant(text).file.items.size());
  for (auto _ : state) {
    auto tokens = vlog_parser::lexer::tokenize(*text);
    if (!tokens.ok()) {
      state.SkipWithError("the input does not lex");
      return;
    }
    auto parsed = vlog_parser::parser::parse_tolerant(*tokens, text);
    diagnostics = parsed.diagnostics.size();
    held = tokens->memory_bytes() + parsed.file.arena->used();
    benchmark::DoNotOptimize(parsed.file.items.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  state.counters["held_per_byte"] = static_cast<double>(held) / static_cast<double>(text->size());
}

void BM_ParseCorpus(benchmark::State& state) {
  static const auto text = std::make_shared<const std::string>(tarvek_bench::corpus_text());
  run_parse(state, text);
}

void BM_ParseSyntheticSv16MB(benchmark::State& state) {
  static const auto text = std::make_shared<const std::string>(tarvek_bench::synthetic_sv_text(16u << 20));
  run_parse(state, text);
}

}  // namespace

BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSyntheticSv16MB)->Unit(benchmark::kMillisecond);
