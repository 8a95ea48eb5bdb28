// Generated code with long flat constructs, through the server as it runs.
// A register top of 1.3 MB whose sub-word write check is one "|" chain with a
// term per register: from a keystroke to the published diagnostics (target in
// a release build: under 16 ms, as for the 1 MB synthetic file) and the
// whole-file formatting (target: under 150 ms). A generate ladder of 20,000
// `else if` branches against 20,000 separate generate ifs of the same size,
// from opening to the published diagnostics: both linear. A procedural
// ladder of 20,000 `else if` branches in one always_comb block, the same way.
// A package of a chain of classes, opened and hovered.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/long_chains.h"
#include "testing/register_top.h"

namespace {

using tarvek_server::json::Json;
using tarvek_server::server::Server;

constexpr std::size_t kRegisterTopBytes = 1'300'000;

// The register top of about kRegisterTopBytes bytes.
std::string register_top_text() {
  const std::size_t per_hundred = tarvek_testing::register_top(100).size();
  return tarvek_testing::register_top(kRegisterTopBytes * 100 / per_hundred);
}

Json at(std::uint32_t line, std::uint32_t from, std::uint32_t to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

// A server on an in-memory connection with one document open.
struct Opened {
  explicit Opened(const std::string& text) {
    auto [c, p] = tarvek_server::connection::Connection::memory();
    peer = std::move(p);
    server = std::make_unique<Server>(tarvek_server::state::Workspace{}, c,
                                      tarvek_server::protocol::ClientCapabilities{});
    server->workspace.roots = {"/bench"};
    open(text);
  }
  bool send(std::string method, Json params) {
    return static_cast<bool>(
        server->process_batch({tarvek_server::message::Notification{std::move(method), std::move(params)}}));
  }
  bool open(const std::string& text) {
    return send("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "systemverilog"}, {"version", ++version}, {"text", text}}}});
  }
  // The messages sent since the last call.
  int drain() {
    int n = 0;
    while (peer.from_server->try_receive()) ++n;
    return n;
  }

  std::string uri = "file:///bench/top_reg_top.sv";
  int version = 0;
  tarvek_server::connection::MemoryPeer peer;
  std::unique_ptr<Server> server;
};

void BM_PublishAfterChangeRegisterTop(benchmark::State& state) {
  const std::string text = register_top_text();
  Opened o(text);
  o.drain();
  // Typing inside the long chain: one space in, then out again.
  const std::size_t chain = text.find("(addr_hit[", text.size() / 2);
  const auto line = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + chain, '\n'));
  const Json type_in = {{{"range", at(line, 0, 0)}, {"text", " "}}};
  const Json type_out = {{{"range", at(line, 0, 1)}, {"text", ""}}};
  bool in = true;
  benchmark::IterationCount published = 0;
  for (auto _ : state) {
    if (!o.send("textDocument/didChange", {{"textDocument", {{"uri", o.uri}, {"version", ++o.version}}},
                                           {"contentChanges", in ? type_in : type_out}})) {
      state.SkipWithError("the batch failed");
    }
    published += o.drain();
    in = !in;
  }
  if (published < state.iterations()) state.SkipWithError("diagnostics were not published");
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PublishAfterChangeRegisterTop)->Unit(benchmark::kMillisecond);

void BM_FormatRegisterTop(benchmark::State& state) {
  Opened o(register_top_text());
  const tarvek_server::params::DocumentFormattingParams p{{o.uri}, {2, true}};
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_formatting(*o.server, p);
    if (!answer) {
      state.SkipWithError("formatting failed");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_FormatRegisterTop)->Unit(benchmark::kMillisecond);

// Opening the text again and again, to the published diagnostics.
void run_open(benchmark::State& state, const std::string& text) {
  Opened o(text);
  o.drain();
  for (auto _ : state) {
    if (!o.open(text)) state.SkipWithError("the batch failed");
    if (o.drain() == 0) state.SkipWithError("diagnostics were not published");
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_OpenGenerateLadder(benchmark::State& state) {
  run_open(state, tarvek_testing::generate_ladder(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OpenGenerateLadder)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same branches, each a generate if of its own.
void BM_OpenSeparateGenerateIfs(benchmark::State& state) {
  std::string text = tarvek_testing::generate_ladder(static_cast<std::size_t>(state.range(0)));
  for (std::size_t at = text.find("else if"); at != std::string::npos; at = text.find("else if", at)) {
    text.replace(at, 7, "     if");
  }
  text.replace(text.rfind("else assign"), 4, "if (SEL < 0)");
  run_open(state, text);
}
BENCHMARK(BM_OpenSeparateGenerateIfs)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_OpenProceduralLadder(benchmark::State& state) {
  run_open(state, tarvek_testing::procedural_ladder(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OpenProceduralLadder)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A chain of classes in one package, each using a package variable of its
// own (`int g0 = 0; ...`, `class c0; int top_v; endclass`, `class ci extends
// c(i-1); function void fi(); gi = top_v; endfunction endclass`): opening it
// and the first request on it, a hover at the last class's variable. Every
// class leaves its variable to its bases, so the chain is read for as many
// names as it has classes: about linear in the classes all the same.
std::string package_chain(std::int64_t classes) {
  std::string text = "package chain_pkg;\n";
  for (std::int64_t i = 0; i < classes; ++i) {
    const std::string n = std::to_string(i);
    text += "  int g" + n + " = " + n + ";\n";
  }
  text += "  class c0; int top_v; endclass\n";
  for (std::int64_t i = 1; i < classes; ++i) {
    const std::string n = std::to_string(i);
    text += "  class c" + n + " extends c" + std::to_string(i - 1) + "; function void f" + n + "(); g" + n +
            " = top_v; endfunction endclass\n";
  }
  return text + "endpackage\n";
}

void BM_OpenThenHoverPackageChain(benchmark::State& state) {
  const std::string text = package_chain(state.range(0));
  const std::string last = "g" + std::to_string(state.range(0) - 1);
  const auto offset = static_cast<std::uint32_t>(text.rfind(last + " = top_v"));
  Opened o(text);
  o.drain();
  bool spaced = false;
  for (auto _ : state) {
    spaced = !spaced;  // a new text each time, so that nothing is kept from the last
    if (!o.open(spaced ? text + " " : text)) state.SkipWithError("the batch failed");
    o.drain();
    const tarvek_server::state::Document* d = o.server->workspace.document(o.uri);
    const Json hover =
        *tarvek_server::server::handle_hover(o.server->workspace, {{o.uri}, d->positions().position(offset)});
    if (!hover.is_object() || hover["contents"]["value"].get<std::string>().find(last) == std::string::npos)
      state.SkipWithError("the hover did not answer the package variable");
  }
  state.counters["classes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_OpenThenHoverPackageChain)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
