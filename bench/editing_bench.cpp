// The document-structure requests on one open 1 MB SystemVerilog file, each
// through its handler as the dispatcher runs it (JSON answer included):
// semantic tokens in full, a delta after one typed character, folding ranges,
// selection ranges at one position and document symbols; and the token list
// alone, which the full and delta answers both compute. Targets in a release
// build: full tokens under 25 ms, the delta under 10 ms, folding under 10 ms,
// selection ranges and symbols under 5 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "corpus_input.h"
#include "tarvek_server/features/semantic_tokens.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace {

using namespace tarvek_server;

constexpr std::string_view kUri = "file:///bench/big.sv";
constexpr std::size_t kBytes = 1u << 20;

const std::string& text() {
  static const std::string t = tarvek_bench::synthetic_sv_text(kBytes);
  return t;
}

// The text with one blank typed at the start of its middle line.
std::string typed() {
  std::string t = text();
  std::size_t middle = t.find('\n', t.size() / 2);
  t.insert(middle + 1, " ");
  return t;
}

std::unique_ptr<server::Server> open_server() {
  auto [connection, peer] = connection::Connection::memory();
  auto s = std::make_unique<server::Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
  s->workspace.set_document(std::string(kUri), text());
  return s;
}

params::TextDocumentIdentifier doc() { return {std::string(kUri)}; }

template <typename Run>
void serve(benchmark::State& state, Run run) {
  auto s = open_server();
  for (auto _ : state) {
    auto answer = run(*s);
    if (!answer) {
      state.SkipWithError("the request failed");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

void BM_SemanticTokensCompute1MB(benchmark::State& state) {
  auto s = open_server();
  const state::Document& d = *s->workspace.document(kUri);
  for (auto _ : state) benchmark::DoNotOptimize(tokens::semantic_tokens(d));
  state.counters["tokens"] = static_cast<double>(tokens::semantic_tokens(d).size());
}

void BM_SemanticTokensFull1MB(benchmark::State& state) {
  serve(state, [](server::Server& s) { return server::handle_semantic_tokens_full(s, {doc()}); });
}

// Each iteration swaps in the other of two versions that differ by one typed
// character and asks for the delta against the answer to the version before.
void BM_SemanticTokensDelta1MB(benchmark::State& state) {
  auto s = open_server();
  state::Document other = state::Document::build(std::string("/bench/big.sv"), typed(), s->workspace.index());
  if (!server::handle_semantic_tokens_full(*s, {doc()})) state.SkipWithError("the full answer failed");
  std::size_t edited = 0;
  for (auto _ : state) {
    std::swap(s->workspace.documents.find(kUri)->second, other);
    const std::string last = s->tokens.find(kUri)->second.result_id;
    server::Outcome answer = server::handle_semantic_tokens_delta(*s, {doc(), last});
    if (!answer || !answer->contains("edits")) {
      state.SkipWithError("no delta answer");
      return;
    }
    edited = (*answer)["edits"].empty() ? 0 : (*answer)["edits"][0]["data"].size() / 5;
    benchmark::DoNotOptimize(answer);
  }
  state.counters["edited_tokens"] = static_cast<double>(edited);
}

void BM_Folding1MB(benchmark::State& state) {
  serve(state, [](server::Server& s) { return server::handle_folding_range(s.workspace, {doc()}); });
}

void BM_SelectionRanges1MB(benchmark::State& state) {
  const convert::Position middle{
      static_cast<std::uint32_t>(std::count(text().begin(), text().end(), '\n') / 2), 6};
  serve(state, [&](server::Server& s) {
    return server::handle_selection_range(s.workspace, {doc(), {middle}});
  });
}

void BM_DocumentSymbols1MB(benchmark::State& state) {
  std::size_t bytes = 0;
  serve(state, [&](server::Server& s) {
    auto answer = server::handle_document_symbol(s.workspace, {doc()});
    if (answer) bytes = answer->text.size();
    return answer;
  });
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// The outline alone, without its protocol form.
void BM_DocumentOutline1MB(benchmark::State& state) {
  auto s = open_server();
  const state::Document& d = *s->workspace.document(kUri);
  for (auto _ : state) benchmark::DoNotOptimize(d.semantics.outline_of(vlog_semantic::model::kRootScope));
  state.counters["symbols"] = static_cast<double>(d.semantics.symbols.size());
}

}  // namespace

BENCHMARK(BM_SemanticTokensCompute1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemanticTokensFull1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemanticTokensDelta1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Folding1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionRanges1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentSymbols1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentOutline1MB)->Unit(benchmark::kMillisecond);
