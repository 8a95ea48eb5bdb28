// Navigation requests: definition and hover at the last name of a 1 MB open
// file (the lookups scan references in order, so the last one costs most),
// and the project-wide references of a module instantiated across the
// 5,000-file synthetic workspace with the refactoring cache warm, as the
// server keeps it between requests. Targets in a release build: definition
// and hover under 2 ms, references under 150 ms.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "corpus_input.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_refactor/references/references.h"
#include "workspace_input.h"

namespace {

using vlog_refactor::scope::Cache;
using vlog_refactor::scope::Source;

constexpr std::size_t kHosts = 100;  // files that instantiate the shared module

struct OpenFile {
  std::unique_ptr<tarvek_server::server::Server> server;
  std::string uri = "file:///bench/big.sv";
  tarvek_server::params::TextDocumentPositionParams at;
};

OpenFile& big_file() {
  static OpenFile f = [] {
    OpenFile out;
    auto [connection, peer] = tarvek_server::connection::Connection::memory();
    out.server = std::make_unique<tarvek_server::server::Server>(
        tarvek_server::state::Workspace{}, connection, tarvek_server::protocol::ClientCapabilities{});
    out.server->workspace.set_document(out.uri, tarvek_bench::synthetic_text(1 << 20));
    const auto& d = *out.server->workspace.document(out.uri);
    const auto& refs = d.semantics.references;
    const std::uint32_t offset = refs.empty() ? 0 : refs.back().range.start;
    out.at = {{out.uri}, d.positions().position(offset)};
    return out;
  }();
  return f;
}

void BM_Definition1MB(benchmark::State& state) {
  OpenFile& f = big_file();
  for (auto _ : state) benchmark::DoNotOptimize(tarvek_server::server::handle_definition(*f.server, f.at));
}

void BM_Hover1MB(benchmark::State& state) {
  OpenFile& f = big_file();
  for (auto _ : state)
    benchmark::DoNotOptimize(tarvek_server::server::handle_hover(f.server->workspace, f.at));
}

const std::vector<Source>& workspace() {
  static const std::vector<Source> sources = tarvek_bench::shared_cell_workspace(kHosts);
  return sources;
}

void BM_ReferencesAcross5000Files(benchmark::State& state) {
  static Cache cache;
  const auto& sources = workspace();
  const std::string& path = sources.back().first;
  const std::uint32_t offset = 7;  // on "shared_cell" in its declaration
  std::size_t found = 0;
  // A server that answered a request before: its cache holds the project.
  if (!vlog_refactor::references::find_references(sources, path, offset, true, &cache)) {
    state.SkipWithError("the declaration could not be located");
    return;
  }
  for (auto _ : state) {
    const auto occurrences = vlog_refactor::references::find_references(sources, path, offset, true, &cache);
    if (!occurrences) {
      state.SkipWithError("the declaration could not be located");
      return;
    }
    found = occurrences->size();
  }
  state.counters["occurrences"] = static_cast<double>(found);
}

}  // namespace

BENCHMARK(BM_Definition1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hover1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferencesAcross5000Files)->Unit(benchmark::kMillisecond);
