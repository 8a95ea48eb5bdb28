// The language server's indexing as the editor sees it, over a synthetic
// workspace of 5,000 files (about 40 MB) written once to a temporary folder:
// start-up from "initialize" to the end of the first indexing ("5000 files
// indexed"), and a save of one file whose text changed on disk, to the end of
// the reindex and its republishing. Targets in a release build: start-up
// under 0.35 s on 8 threads and under 0.9 s on 2 (run under `taskset`: the
// server uses the processors it may run on), a save under 40 ms.
//
// The server runs in-process on the in-memory connection of the unit tests;
// every wait is for a message, so timing decides nothing but the figures.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "disk_workspace.h"
#include "tarvek_server/session/run.h"
#include "tarvek_server/transport/connection.h"
#include "tarvek_server/transport/message.h"

namespace {

using tarvek_server::connection::Connection;
using tarvek_server::connection::MemoryPeer;
using tarvek_server::message::Json;
using tarvek_server::message::Message;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFiles = tarvek_bench::DiskWorkspace::kFiles;
// A broken server fails the benchmark instead of hanging it.
constexpr auto kPatience = std::chrono::minutes(5);

using tarvek_bench::DiskWorkspace;

const DiskWorkspace& workspace() { return tarvek_bench::disk_workspace(); }

// One server run in its own thread, played by the benchmark as the client.
class Session {
 public:
  Session() {
    auto [connection, peer] = Connection::memory();
    peer_ = peer;
    thread_ = std::thread([c = std::move(connection)]() mutable { (void)tarvek_server::run(std::move(c)); });
  }
  ~Session() {
    request(999999, "shutdown");
    notify("exit");
    peer_.to_server->close();
    thread_.join();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void request(std::int64_t id, std::string method, Json params = Json()) {
    peer_.to_server->send(tarvek_server::message::Request{id, std::move(method), std::move(params)});
  }
  void notify(std::string method, Json params = Json()) {
    peer_.to_server->send(tarvek_server::message::Notification{std::move(method), std::move(params)});
  }

  // The processor time the server's thread has used so far, in ms; it counts
  // less of the machine's other load than the time on the clock.
  double cpu_ms() {
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0)
      return 0;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }

  // Reads the server's messages until `done` holds for one; false when the
  // server stops sending first.
  template <typename Done>
  bool wait_for(Done&& done) {
    for (;;) {
      auto next = peer_.from_server->receive_for(kPatience);
      auto* m = std::get_if<Message>(&next);
      if (m == nullptr) return false;
      if (done(tarvek_server::message::to_json(*m))) return true;
    }
  }

 private:
  MemoryPeer peer_;
  std::thread thread_;
};

bool is_progress_end(const Json& m) {
  return m.value("method", "") == "$/progress" && m["params"]["value"].value("kind", "") == "end";
}

bool is_publication_for(const Json& m, const std::string& uri) {
  return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"].value("uri", "") == uri;
}

// initialize and initialized; true once the first indexing has ended with
// every file indexed.
bool start(Session& session) {
  const DiskWorkspace& w = workspace();
  const Json params = {
      {"processId", nullptr},
      {"rootUri", "file://" + w.root()},
      {"workspaceFolders", Json::array({{{"uri", "file://" + w.root()}, {"name", "bench"}}})},
      {"capabilities", {{"window", {{"workDoneProgress", true}}}}}};
  session.request(1, "initialize", params);
  session.notify("initialized", Json::object());
  std::string message;
  const bool ended = session.wait_for([&](const Json& m) {
    if (!is_progress_end(m)) return false;
    message = m["params"]["value"].value("message", "");
    return true;
  });
  return ended && message == std::to_string(kFiles) + " files indexed";
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ServerStartUp(benchmark::State& state) {
  if (workspace().root().empty()) return state.SkipWithError("cannot write the workspace");
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    Session session;
    const auto begin = Clock::now();
    const double cpu_begin = session.cpu_ms();
    if (!start(session)) return state.SkipWithError("the first indexing did not end as expected");
    const double took = ms(Clock::now() - begin);
    cpu += session.cpu_ms() - cpu_begin;
    state.SetIterationTime(took / 1000);
    total += took;
  }
  state.counters["start_up_ms"] = total / static_cast<double>(state.iterations());
  state.counters["start_up_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

// Each iteration rewrites one file on disk (alternately adding and removing a
// module) and saves it; one other file is open, so the reindex republishes it.
void BM_ServerSaveOneFile(benchmark::State& state) {
  const DiskWorkspace& w = workspace();
  if (w.root().empty()) return state.SkipWithError("cannot write the workspace");
  Session session;
  if (!start(session)) return state.SkipWithError("the first indexing did not end as expected");
  const std::size_t open = 0;
  const std::size_t saved = w.files().size() / 2;
  session.notify("textDocument/didOpen", {{"textDocument",
                                           {{"uri", w.uri(open)},
                                            {"languageId", "systemverilog"},
                                            {"version", 1},
                                            {"text", w.files()[open].text}}}});
  if (!session.wait_for([&](const Json& m) { return is_publication_for(m, w.uri(open)); }))
    return state.SkipWithError("the open document was not published");
  const std::string original = w.files()[saved].text;
  const std::string changed = original + "\nmodule added_on_save(input logic a);\nendmodule\n";
  bool toggle = false;
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    toggle = !toggle;
    w.write(saved, toggle ? changed : original);
    const auto begin = Clock::now();
    const double cpu_begin = session.cpu_ms();
    session.notify("textDocument/didSave", {{"textDocument", {{"uri", w.uri(saved)}}}});
    bool ended = false;
    const bool published = session.wait_for([&](const Json& m) {
      ended = ended || is_progress_end(m);
      return ended && is_publication_for(m, w.uri(open));
    });
    if (!published) return state.SkipWithError("the save was not republished");
    const double took = ms(Clock::now() - begin);
    cpu += session.cpu_ms() - cpu_begin;
    state.SetIterationTime(took / 1000);
    total += took;
  }
  w.write(saved, original);
  state.counters["save_ms"] = total / static_cast<double>(state.iterations());
  state.counters["save_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_ServerStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ServerSaveOneFile)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
