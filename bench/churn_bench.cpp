// A long session over a project whose files come and go: each cycle writes
// 50 files of words never seen before beside the 50 files that stay, tells
// the server, opens one of them and asks the references of a module, the
// code actions at a port and the rename of a signal, then closes it, deletes
// the 50 files and tells the server again. After the cycles the same
// requests run on a file that stays, and the heap the server holds is set
// beside that of a fresh server that indexed the same files and answered the
// same requests. Target: the churned server's heap within 3 times the fresh
// one's, and no larger after 1,000 cycles than after 20 (measured: 1.1 to
// 1.25 MB against 0.63 to 0.71 MB; 7.3 MB after 20 cycles and 41 MB after
// 200 while the project-scan caches kept what every file left behind).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "indexed_server.h"
#include "memory.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"
#include "vlog_refactor/scope/word_index.h"

namespace {

using tarvek_server::server::Server;
namespace params = tarvek_server::params;
namespace json = tarvek_server::json;

constexpr std::size_t kFilesPerCycle = 50;
constexpr std::size_t kSignalsEach = 16;
constexpr std::size_t kStayingFiles = 50;

// A module named `name` with ports `<name>_a` and `<name>_y` and signals of
// its own, instantiating `child` when there is one.
std::string module_text(const std::string& name, const std::string& child) {
  std::string text = fmt::format("module {0}(input logic {0}_a, output logic {0}_y);\n", name);
  for (std::size_t k = 0; k < kSignalsEach; ++k) text += fmt::format("  logic {}_s{};\n", name, k);
  text += fmt::format("  assign {0}_s0 = {0}_a;\n  assign {0}_y = {0}_s{1};\n", name, kSignalsEach - 1);
  if (!child.empty()) text += fmt::format("  {0} u_{0}(.{0}_a({1}_s1), .{0}_y());\n", child, name);
  return text + "endmodule\n";
}

class Session {
 public:
  Session() {
    for (std::size_t k = 0; k < kStayingFiles; ++k)
      tree_.write(staying(k), module_text(name("s", k), k == 0 ? "" : name("s", k - 1)));
    server_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
  }

  Server& server() { return *server_->server; }
  std::string uri(std::string_view rel) const { return "file://" + tree_.path(rel); }

  // Creates the cycle's files, asks in one of them, and deletes them.
  void cycle(std::size_t c) {
    const std::string cycle = fmt::format("m{}", c);
    std::vector<std::string> rels;
    for (std::size_t k = 0; k < kFilesPerCycle; ++k) {
      rels.push_back(fmt::format("churn/f{}_{}.sv", c, k));
      tree_.write(rels.back(), module_text(name(cycle, k), k == 0 ? "" : name(cycle, k - 1)));
    }
    notify_changed(rels, 1);
    const std::string opened = uri(rels[1]);
    open(opened, module_text(name(cycle, 1), name(cycle, 0)));
    ask(opened, name(cycle, 1));
    close(opened);
    for (const std::string& rel : rels) ::unlink(tree_.path(rel).c_str());
    notify_changed(rels, 3);
  }

  // The requests of a cycle on a file that stays.
  void ask_staying() {
    const std::string u = uri(staying(1));
    open(u, module_text(name("s", 1), name("s", 0)));
    ask(u, name("s", 1));
    close(u);
  }

  // What the last requests answered: the references found, whether the
  // rename was planned.
  std::size_t references() const { return references_; }
  bool renamed() const { return renamed_; }

  void drain() {
    while (server_->peer.from_server->try_receive()) {
    }
  }

 private:
  static std::string name(std::string_view prefix, std::size_t k) { return fmt::format("{}_{}", prefix, k); }
  static std::string staying(std::size_t k) { return fmt::format("stay/s{}.sv", k); }

  void notify_changed(const std::vector<std::string>& rels, int type) {
    json::Json changes = json::Json::array();
    for (const std::string& rel : rels) changes.push_back({{"uri", uri(rel)}, {"type", type}});
    server().notification({"workspace/didChangeWatchedFiles", {{"changes", changes}}});
    drain();
  }
  void open(const std::string& u, const std::string& text) {
    server().notification(
        {"textDocument/didOpen",
         {{"textDocument", {{"uri", u}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}}});
    drain();
  }
  void close(const std::string& u) {
    server().notification({"textDocument/didClose", {{"textDocument", {{"uri", u}}}}});
    drain();
  }
  // In the module `name` declared on the first line of `u`: its references,
  // the code actions at its first port and the rename of its last signal.
  void ask(const std::string& u, const std::string& name) {
    params::ReferenceParams refs;
    refs.text_document.uri = u;
    refs.position = {0, 8};
    refs.include_declaration = true;
    const auto found = tarvek_server::server::handle_references(server(), refs);
    references_ = found.ok() ? found.value().size() : 0;
    params::CodeActionParams actions;
    actions.text_document.uri = u;
    const auto port = static_cast<std::uint32_t>(fmt::format("module {0}(input logic ", name).size() + 1);
    actions.range = {{0, port}, {0, port}};
    benchmark::DoNotOptimize(tarvek_server::server::handle_code_action(server(), actions));
    const std::string text = *server().workspace.document(u)->text;
    const auto offset = static_cast<std::uint32_t>(text.find(fmt::format("{}_s{};", name, kSignalsEach - 1)));
    renamed_ = tarvek_server::rename::rename(server(), u, offset, name + "_renamed").ok();
    drain();
  }

  tarvek_testing::ProjectTree tree_;
  std::unique_ptr<tarvek_bench::IndexedServer> server_;
  std::size_t references_ = 0;
  bool renamed_ = false;
};

// What the server's refactoring caches hold.
void count_caches(benchmark::State& state, const Server& server, std::string_view prefix) {
  const auto& cache = server.workspace.engine_cache();
  const auto* words = cache.word_index();
  state.counters[fmt::format("{}_kept_files", prefix)] = static_cast<double>(cache.kept());
  state.counters[fmt::format("{}_word_files", prefix)] = words ? static_cast<double>(words->files()) : 0;
  state.counters[fmt::format("{}_words", prefix)] = words ? static_cast<double>(words->words()) : 0;
}

void BM_ChurnedHeap(benchmark::State& state) {
  const auto cycles = static_cast<std::size_t>(state.range(0));
  double churned = 0;
  double fresh = 0;
  for (auto _ : state) {
    const double before = tarvek_bench::heap_mb();
    {
      Session session;
      session.ask_staying();
      for (std::size_t c = 0; c < cycles; ++c) session.cycle(c);
      session.ask_staying();
      churned = tarvek_bench::heap_mb() - before;
      state.counters["references"] = static_cast<double>(session.references());
      state.counters["renamed"] = session.renamed() ? 1 : 0;
      state.counters["rss_mb"] = tarvek_bench::resident_mb();
      count_caches(state, session.server(), "churned");
    }
    const double between = tarvek_bench::heap_mb();
    {
      Session session;
      session.ask_staying();
      fresh = tarvek_bench::heap_mb() - between;
      count_caches(state, session.server(), "fresh");
    }
  }
  state.counters["files_made"] = static_cast<double>(cycles * kFilesPerCycle);
  state.counters["churned_heap_mb"] = churned;
  state.counters["fresh_heap_mb"] = fresh;
  state.counters["ratio"] = churned / fresh;
}
BENCHMARK(BM_ChurnedHeap)->Arg(20)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
