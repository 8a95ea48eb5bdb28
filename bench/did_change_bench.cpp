// The cost of one "textDocument/didChange" on an open document: apply one
// small incremental change, then rebuild the document (tokenize, parse,
// collect macros, analyse, line index). Targets in a release build: under
// 2 ms for a 20 KB file and under 40 ms for a 1 MB file.

#include <benchmark/benchmark.h>

#include "corpus_input.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/project/sync.h"

namespace {

using tarvek_server::params::ContentChange;

void run_did_change(benchmark::State& state, std::size_t bytes) {
  tarvek_server::state::Workspace workspace;
  const std::string uri = "file:///bench/top.sv";
  workspace.set_document(uri, tarvek_bench::synthetic_text(bytes));
  // Typing in the middle of the file: one character in, then out again.
  const std::uint32_t line =
      static_cast<std::uint32_t>(workspace.document(uri)->line_index.line_starts().size() / 2);
  const std::vector<ContentChange> type_in = {{tarvek_server::convert::Range{{line, 0}, {line, 0}}, " "}};
  const std::vector<ContentChange> type_out = {{tarvek_server::convert::Range{{line, 0}, {line, 1}}, ""}};
  bool in = true;
  for (auto _ : state) {
    std::string text =
        tarvek_server::sync::apply_changes(*workspace.document(uri)->text, in ? type_in : type_out);
    workspace.set_document(uri, std::move(text));
    benchmark::DoNotOptimize(workspace.document(uri));
    in = !in;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_DidChange20KB(benchmark::State& state) { run_did_change(state, 20u << 10); }
void BM_DidChange1MB(benchmark::State& state) { run_did_change(state, 1u << 20); }

}  // namespace

BENCHMARK(BM_DidChange20KB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DidChange1MB)->Unit(benchmark::kMillisecond);
