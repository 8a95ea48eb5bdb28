// From one "textDocument/didChange" to the published diagnostics: the change
// is applied, the document rebuilt, its parse, keyword-pairing and lint
// diagnostics composed, converted and sent on an in-memory connection.
// Targets in a release build: a median under 0.5 ms for a 20 KB file and
// under 16 ms for a 1 MB file. The deeply nested one-line sources of tests/testing/nesting.h
// (a megabyte on one line, tens of thousands of problems) are opened and their
// diagnostics published in well under a second each.

#include <benchmark/benchmark.h>

#include <chrono>

#include "corpus_input.h"
#include "tarvek_server/session/server.h"
#include "testing/nesting.h"

namespace {

using tarvek_server::json::Json;

Json at(std::uint32_t line, std::uint32_t from, std::uint32_t to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

// With `broken`, a line with a syntax error sits in the middle of the file,
// so the keyword pairing runs too. With `one_thread`, the document is built
// and its diagnostics made on the calling thread alone, whatever its size
// (the server shares the work of large documents out on its pool).
void run_publish(benchmark::State& state, std::size_t bytes, bool broken, bool one_thread = false) {
  auto [connection, peer] = tarvek_server::connection::Connection::memory();
  tarvek_server::server::Server server({}, connection, {});
  server.workspace.roots = {"/bench"};
  if (one_thread) server.workspace.pool_from_bytes = ~std::size_t{0};
  const std::string uri = "file:///bench/top.sv";
  std::string text = tarvek_bench::synthetic_text(bytes);
  const std::size_t middle = text.find("\nmodule ", text.size() / 2);
  if (broken && middle != std::string::npos) text.insert(middle + 1, "wire w = ;\n");
  auto send = [&](std::string method, Json params) {
    const auto outcome =
        server.process_batch({tarvek_server::message::Notification{std::move(method), std::move(params)}});
    if (!outcome) state.SkipWithError("the batch failed");
  };
  send("textDocument/didOpen",
       {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 0}, {"text", text}}}});
  // Typing in the middle of the file: one space in, then out again.
  const auto line =
      static_cast<std::uint32_t>(server.workspace.document(uri)->line_index.line_starts().size() / 2);
  const Json type_in = {{{"range", at(line, 0, 0)}, {"text", " "}}};
  const Json type_out = {{{"range", at(line, 0, 1)}, {"text", ""}}};
  bool in = true;
  int version = 0;
  benchmark::IterationCount published = 0;
  for (auto _ : state) {
    send("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                    {"contentChanges", in ? type_in : type_out}});
    while (peer.from_server->try_receive()) ++published;
    in = !in;
  }
  if (published < state.iterations()) state.SkipWithError("diagnostics were not published");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_PublishAfterChange20KB(benchmark::State& state) { run_publish(state, 20u << 10, false); }
void BM_PublishAfterChange1MB(benchmark::State& state) { run_publish(state, 1u << 20, false); }
void BM_PublishAfterChange1MBWithSyntaxError(benchmark::State& state) { run_publish(state, 1u << 20, true); }
void BM_PublishAfterChange1MBOneThread(benchmark::State& state) { run_publish(state, 1u << 20, false, true); }

// Opening one nested source, from didOpen to the published diagnostics. The
// first open of the process, which also first touches the memory the
// diagnostics take, is timed on its own ("first_open_ms"); the iterations
// open the source again over it.
void BM_OpenNested(benchmark::State& state, std::size_t which) {
  constexpr std::size_t kLevels = 100000;
  const std::string text = tarvek_testing::nested_sources(kLevels)[which].text;
  auto [connection, peer] = tarvek_server::connection::Connection::memory();
  tarvek_server::server::Server server({}, connection, {});
  server.workspace.roots = {"/bench"};
  const std::string uri = "file:///bench/nested.sv";
  int version = 0;
  auto open = [&] {
    const auto outcome = server.process_batch({tarvek_server::message::Notification{
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"languageId", "systemverilog"}, {"version", ++version}, {"text", text}}}}}});
    if (!outcome) state.SkipWithError("the batch failed");
    return peer.from_server->try_receive();
  };
  const auto start = std::chrono::steady_clock::now();
  const auto first = open();
  state.counters["first_open_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!first) {
    state.SkipWithError("diagnostics were not published");
    return;
  }
  state.counters["diagnostics"] =
      static_cast<double>(tarvek_server::message::to_json(*first)["params"]["diagnostics"].size());
  for (auto _ : state) {
    if (!open()) state.SkipWithError("diagnostics were not published");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpenNested, begin_end_100k, 0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OpenNested, if_else_100k, 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OpenNested, generate_if_100k, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OpenNested, module_heads_100k, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OpenNested, class_heads_100k, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PublishAfterChange20KB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishAfterChange1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishAfterChange1MBWithSyntaxError)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishAfterChange1MBOneThread)->Unit(benchmark::kMillisecond);
