// Project-wide requests over a generated workspace of 4,000 files (about
// 32 MB) written to a temporary folder and indexed once, as a server that an
// editor opened on it: the references of a module instantiated in 100 files,
// first and warm; the references of a module instantiated 3,000 times in one
// closed file; code actions at a port of an open module, off its ports, and
// at a port in the middle of an open 1 MB file; prepareRename; the rename of
// a module's signal, of a loop variable whose name is in every file (also in
// a workspace of 30 files) and to a name that cannot be written; and the
// resident memory after indexing and after a sequence of project-wide
// requests. Targets in a release build: references first under 300 ms and
// warm under 30 ms, 3,000 hits in a closed file under 30 ms, code actions
// under 20 ms, prepareRename under 5 ms, either rename under 60 ms and the
// loop variable's within twice its time in 30 files, memory after the
// requests within 1.3 times that after indexing.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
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
#include "workspace_input.h"

namespace {

using tarvek_server::server::Server;
namespace params = tarvek_server::params;

constexpr std::size_t kFiles = 4000;
constexpr std::size_t kSmallFiles = 30;
constexpr std::size_t kBytesEach = 8000;
constexpr std::size_t kHosts = 100;            // files that instantiate `shared_cell`
constexpr std::size_t kHits = 3000;            // instances of `leaf_cell` in one closed file
constexpr std::size_t kLargeBytes = 1u << 20;  // the open file code actions are asked in
constexpr std::string_view kPortLine = "  input  logic [W-1:0] a, b,";

// Added to the first file, which is open: a module's signal with a name of
// its own, and a loop variable named like a register of every file.
constexpr std::string_view kWorker =
    "module worker;\n  logic local_flag;\n  logic other;\n  assign other = local_flag;\nendmodule\n"
    "class worker_c;\n  task run();\n    for (int count = 0; count < 4; count++) $display(count);\n"
    "  endtask\nendclass\n";

// The position of the first `needle` in `text`, which is ASCII, from byte `from` on.
tarvek_server::convert::Position position_of(std::string_view text, std::size_t from,
                                             std::string_view needle) {
  const std::size_t at = text.find(needle, from);
  const std::string_view before = text.substr(0, at);
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is none
  return {static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n')),
          static_cast<std::uint32_t>(at - line_start)};
}

class Project {
 public:
  explicit Project(std::size_t count) {
    const auto files = tarvek_bench::synthetic_workspace(count, kBytesEach);
    const std::size_t every = std::max<std::size_t>(1, count / kHosts);
    for (std::size_t k = 0; k < files.size(); ++k) {
      std::string text = files[k].text;
      if (k % every == 0)
        text += fmt::format("module host_{0};\n  logic a;\n  shared_cell u_{0}(.a(a));\nendmodule\n", k);
      if (k == 0) {
        text += kWorker;
        worker_text_ = text;
        worker_uri_ = "file://" + tree_.path(files[k].path);
      }
      tree_.write(files[k].path, text);
    }
    shared_text_ = "module shared_cell(input logic a);\nendmodule\n";
    tree_.write("src/shared/shared_cell.sv", shared_text_);
    leaf_text_ = "module leaf_cell;\nendmodule\n";
    tree_.write("src/leaf/leaf_cell.sv", leaf_text_);
    std::string many = "module many_leaves;\n";
    for (std::size_t k = 0; k < kHits; ++k) many += fmt::format("  leaf_cell u_{}();\n", k);
    tree_.write("src/leaf/many_leaves.sv", many + "endmodule\n");
    if (count == kFiles) {  // the 30-file workspace stays small
      large_text_ = tarvek_bench::synthetic_workspace(1, kLargeBytes).front().text;
      tree_.write("src/large/large.sv", large_text_);
    }

    indexed_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
    server_ = indexed_->server.get();
    server_->workspace.set_document(shared_uri(), shared_text_);
    server_->workspace.set_document(leaf_uri(), leaf_text_);
    if (!large_text_.empty()) server_->workspace.set_document(large_uri(), large_text_);
    server_->workspace.set_document(worker_uri_, worker_text_);
    after_indexing_mb_ = tarvek_bench::resident_mb();
  }

  Server& server() { return *server_; }
  std::string shared_uri() const { return "file://" + tree_.path("src/shared/shared_cell.sv"); }
  std::string leaf_uri() const { return "file://" + tree_.path("src/leaf/leaf_cell.sv"); }
  std::string large_uri() const { return "file://" + tree_.path("src/large/large.sv"); }
  // On the port `a` of the module in the middle of the large file.
  tarvek_server::convert::Position large_port() const {
    const std::size_t middle = large_text_.find(kPortLine, large_text_.size() / 2);
    const auto line =
        static_cast<std::uint32_t>(std::count(large_text_.begin(), large_text_.begin() + middle, '\n'));
    return {line, static_cast<std::uint32_t>(kPortLine.find(" a,") + 1)};
  }
  const std::string& worker_uri() const { return worker_uri_; }
  // In the open worker file, at the first `needle` of the text added to it.
  params::TextDocumentPositionParams worker_at(std::string_view needle) const {
    params::TextDocumentPositionParams p;
    p.text_document.uri = worker_uri_;
    p.position = position_of(worker_text_, worker_text_.size() - kWorker.size(), needle);
    return p;
  }
  double after_indexing_mb() const { return after_indexing_mb_; }
  // Drains what the server sent, so that the memory counts requests alone.
  void drain() {
    while (indexed_->peer.from_server->try_receive()) {
    }
  }

 private:
  tarvek_testing::ProjectTree tree_;
  std::string shared_text_;
  std::string leaf_text_;
  std::string large_text_;
  std::string worker_text_;
  std::string worker_uri_;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed_;
  Server* server_ = nullptr;
  double after_indexing_mb_ = 0;
};

Project& project() {
  static Project p(kFiles);
  return p;
}

Project& small_project() {
  static Project p(kSmallFiles);
  return p;
}

// On the name of `module shared_cell`, 7 bytes in.
params::ReferenceParams module_references(const std::string& uri) {
  params::ReferenceParams p;
  p.text_document.uri = uri;
  p.position = {0, 9};
  p.include_declaration = true;
  return p;
}

std::size_t answer_size(const tarvek_server::server::Outcome& out) {
  return out.ok() ? out.value().size() : 0;
}

void references(benchmark::State& state, const std::string& uri) {
  Project& p = project();
  const auto request = module_references(uri);
  std::size_t found = 0;
  for (auto _ : state) found = answer_size(tarvek_server::server::handle_references(p.server(), request));
  state.counters["locations"] = static_cast<double>(found);
}

// The first request after indexing: its time is what an editor waits for the
// first time it asks.
void BM_ReferencesOfModuleFirst(benchmark::State& state) { references(state, project().shared_uri()); }
BENCHMARK(BM_ReferencesOfModuleFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReferencesOfModuleWarm(benchmark::State& state) { references(state, project().shared_uri()); }
BENCHMARK(BM_ReferencesOfModuleWarm)->Unit(benchmark::kMillisecond);

void BM_ReferencesManyHitsInClosedFile(benchmark::State& state) { references(state, project().leaf_uri()); }
BENCHMARK(BM_ReferencesManyHitsInClosedFile)->Unit(benchmark::kMillisecond);

// At `position` of the document `uri`.
params::CodeActionParams actions_at(const std::string& uri, tarvek_server::convert::Position position) {
  params::CodeActionParams p;
  p.text_document.uri = uri;
  p.range = {position, position};
  return p;
}

// On the port `a` of `shared_cell`.
params::CodeActionParams port_actions(const std::string& uri) { return actions_at(uri, {0, 31}); }

void code_actions(benchmark::State& state, const params::CodeActionParams& request) {
  Project& p = project();
  std::size_t actions = 0;
  for (auto _ : state) actions = answer_size(tarvek_server::server::handle_code_action(p.server(), request));
  state.counters["actions"] = static_cast<double>(actions);
}

void BM_CodeActionsAtPort(benchmark::State& state) {
  code_actions(state, port_actions(project().shared_uri()));
}
BENCHMARK(BM_CodeActionsAtPort)->Unit(benchmark::kMillisecond);

// The same request once more, after the first has analysed what it reads.
void BM_CodeActionsAtPortAgain(benchmark::State& state) {
  code_actions(state, port_actions(project().shared_uri()));
}
BENCHMARK(BM_CodeActionsAtPortAgain)->Unit(benchmark::kMillisecond);

// The request as an editor first asks it after a change: each time over a new
// text of the document (the same characters), so that no answer kept from
// the last request serves and the removal is proved anew.
void BM_CodeActionsAtPortFirst(benchmark::State& state) {
  Project& p = project();
  const auto request = port_actions(p.shared_uri());
  const std::string text = *p.server().workspace.document(p.shared_uri())->text;
  std::size_t actions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.server().workspace.set_document(p.shared_uri(), text);
    state.ResumeTiming();
    actions = answer_size(tarvek_server::server::handle_code_action(p.server(), request));
  }
  state.counters["actions"] = static_cast<double>(actions);
}
BENCHMARK(BM_CodeActionsAtPortFirst)->Unit(benchmark::kMillisecond);

// On `endmodule` of `shared_cell`: no port action applies.
void BM_CodeActionsOffPort(benchmark::State& state) {
  code_actions(state, actions_at(project().shared_uri(), {1, 3}));
}
BENCHMARK(BM_CodeActionsOffPort)->Unit(benchmark::kMillisecond);

void BM_CodeActionsInLargeFile(benchmark::State& state) {
  code_actions(state, actions_at(project().large_uri(), project().large_port()));
}
BENCHMARK(BM_CodeActionsInLargeFile)->Unit(benchmark::kMillisecond);
void prepare_rename(benchmark::State& state, Project& p, std::string_view needle) {
  const auto request = p.worker_at(needle);
  bool ok = false;
  for (auto _ : state) ok = tarvek_server::server::handle_prepare_rename(p.server(), request).ok();
  state.counters["ok"] = ok ? 1 : 0;
}

void BM_PrepareRenameSignal(benchmark::State& state) { prepare_rename(state, project(), "local_flag"); }
BENCHMARK(BM_PrepareRenameSignal)->Unit(benchmark::kMillisecond);

void BM_PrepareRenameLoopVariable(benchmark::State& state) { prepare_rename(state, project(), "count"); }
BENCHMARK(BM_PrepareRenameLoopVariable)->Unit(benchmark::kMillisecond);

void rename(benchmark::State& state, Project& p, std::string_view needle, std::string_view new_name) {
  const auto at = p.worker_at(needle);
  const std::uint32_t offset =
      p.server().workspace.document(at.text_document.uri)->positions().offset(at.position);
  std::size_t files = 0;
  bool refused = false;
  for (auto _ : state) {
    auto planned = tarvek_server::rename::rename(p.server(), at.text_document.uri, offset, new_name);
    refused = !planned.ok();
    files = planned.ok() ? planned->edit.documents.size() : 0;
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["refused"] = refused ? 1 : 0;
}

void BM_RenameSignal(benchmark::State& state) { rename(state, project(), "local_flag", "flag_renamed"); }
BENCHMARK(BM_RenameSignal)->Unit(benchmark::kMillisecond);

void BM_RenameLoopVariable(benchmark::State& state) { rename(state, project(), "count", "step"); }
BENCHMARK(BM_RenameLoopVariable)->Unit(benchmark::kMillisecond);

void BM_RenameLoopVariableIn30Files(benchmark::State& state) {
  rename(state, small_project(), "count", "step");
}
BENCHMARK(BM_RenameLoopVariableIn30Files)->Unit(benchmark::kMillisecond);

// Refused before any file of the project is read.
void BM_RenameToInvalidName(benchmark::State& state) { rename(state, project(), "local_flag", "3bad"); }
BENCHMARK(BM_RenameToInvalidName)->Unit(benchmark::kMillisecond);

void BM_RenameToReservedWord(benchmark::State& state) { rename(state, project(), "local_flag", "wire"); }
BENCHMARK(BM_RenameToReservedWord)->Unit(benchmark::kMillisecond);

// The resident memory after indexing and after each round of project-wide
// requests (references of both modules, code actions, prepareRename,
// workspace symbols, subtypes and incoming calls).
void BM_ResidentMemory(benchmark::State& state) {
  Project& p = project();
  Server& s = p.server();
  params::TextDocumentPositionParams at;
  at.text_document.uri = p.shared_uri();
  at.position = {0, 9};
  const tarvek_server::json::Json symbols = {{"query", "unit"}};
  params::CallHierarchyIncomingCallsParams incoming;
  incoming.item.name = "shared_cell";
  incoming.item.uri = p.shared_uri();
  params::TypeHierarchySubtypesParams subtypes;
  subtypes.item.name = "unit";
  subtypes.item.uri = p.shared_uri();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarvek_server::server::handle_references(s, module_references(p.shared_uri())));
    benchmark::DoNotOptimize(tarvek_server::server::handle_references(s, module_references(p.leaf_uri())));
    benchmark::DoNotOptimize(tarvek_server::server::handle_code_action(s, port_actions(p.shared_uri())));
    benchmark::DoNotOptimize(tarvek_server::server::handle_prepare_rename(s, at));
    benchmark::DoNotOptimize(s.request(tarvek_server::message::Request{1, "workspace/symbol", symbols}));
    benchmark::DoNotOptimize(tarvek_server::server::handle_incoming_calls(s.workspace, incoming));
    benchmark::DoNotOptimize(tarvek_server::server::handle_subtypes(s.workspace, subtypes));
    p.drain();
  }
  const double after = tarvek_bench::resident_mb();
  state.counters["rss_after_indexing_mb"] = p.after_indexing_mb();
  state.counters["rss_after_requests_mb"] = after;
  state.counters["ratio"] = after / p.after_indexing_mb();
}
BENCHMARK(BM_ResidentMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
