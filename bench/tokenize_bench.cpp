// Throughput of the lexer (both stages) in MB/s: over the real-world corpus
// concatenated and over a synthetic 10 MB file.

#include <benchmark/benchmark.h>

#include "corpus_input.h"
#include "vlog_parser/lexer/lexer.h"

namespace {

void run_tokenize(benchmark::State& state, const std::string& text) {
  if (text.empty()) {
    state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
    return;
  }
  // The text is checked before the loop and built by the callers outside it, so only lexing is
  // timed.
  for (auto _ : state) {
    auto tokens = vlog_parser::lexer::tokenize(text);
    if (!tokens.ok()) {
      // SkipWithError does not leave the loop by itself, hence the return.
      state.SkipWithError("the input does not lex");
      return;
    }
    benchmark::DoNotOptimize(tokens->size());
  }
  // Total bytes over all iterations; the library divides them by the elapsed time to give the
  // throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_TokenizeCorpus(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count.
  static const std::string text = tarvek_bench::corpus_text();
  run_tokenize(state, text);
}

void BM_TokenizeSynthetic10MB(benchmark::State& state) {
  // 10u << 20 asks for 10,485,760 bytes.
  static const std::string text = tarvek_bench::synthetic_text(10u << 20);
  run_tokenize(state, text);
}

}  // namespace

BENCHMARK(BM_TokenizeCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeSynthetic10MB)->Unit(benchmark::kMillisecond);
