// Formatting requests on an open 1 MB document of registered adders, through
// the handlers as the server runs them: the whole document (target in a
// release build: under 150 ms; about 115 ms, nearly all of it the formatter
// laying the text out twice and lexing both texts for the check), a ";"
// typed in a module in the middle of the file (target: under 10 ms; about
// 0.4 ms, as only the enclosing item and its neighbours are formatted), and
// a new line after it (about 1 ms: the token scan runs over half the file).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "corpus_input.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace {

using tarvek_server::server::Server;

class Open {
 public:
  // The synthetic text with one statement spaced out in the middle module,
  // so that the whole-document answer and the ";" answer both carry an edit.
  Open() {
    text_ = tarvek_bench::synthetic_text(1 << 20);
    const std::size_t module = text_.find("module adder_", text_.size() / 2);
    const std::string plain = "count <= count - 1;";
    const std::size_t at = text_.find(plain, module);
    text_.replace(at, plain.size(), "count  <=  count-1;");
    semicolon_ = static_cast<std::uint32_t>(at + plain.size());
    tree_.folder(".git");
    auto [connection, peer] = tarvek_server::connection::Connection::memory();
    peer_ = std::move(peer);
    server_ = std::make_unique<Server>(tarvek_server::state::Workspace{}, connection,
                                       tarvek_server::protocol::ClientCapabilities{});
    uri_ = "file://" + tree_.path("big.sv");
    server_->workspace.set_document(uri_, text_);
  }

  Server& server() { return *server_; }
  const std::string& uri() const { return uri_; }
  tarvek_server::params::Position after_semicolon() const {
    return server_->workspace.document(uri_)->positions().position(semicolon_);
  }

 private:
  tarvek_testing::TempTree tree_;
  std::string text_;
  std::uint32_t semicolon_ = 0;
  std::string uri_;
  tarvek_server::connection::MemoryPeer peer_;
  std::unique_ptr<Server> server_;
};

Open& open() {
  static Open o;
  return o;
}

void BM_FormatDocument1MB(benchmark::State& state) {
  Open& o = open();
  const tarvek_server::params::DocumentFormattingParams p{{o.uri()}, {2, true}};
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_formatting(o.server(), p);
    if (!answer || answer->size() != 1) {
      state.SkipWithError("no edit");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_FormatDocument1MB)->Unit(benchmark::kMillisecond);

// `n` macros that a header defines so that tools read them differently (a
// line comment ending in a backslash with a comment below), each used once in a
// localparam of an open file that includes the header: the whole-document
// request reads the header's records, names the macros to the formatter,
// which copies each item holding a use as written and proves the result.
void BM_FormatDisputedUsesFromAHeader(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string header;
  std::string text = "`include \"d.svh\"\nmodule m;\n";
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    // The line below each is swallowed by the tools that go on with it, not the next definition.
    header += "`define D" + k + " " + k + " // c \\\n// below D" + k + "\n";
    text += "localparam   int P" + k + " = `D" + k + "\n;\n";
  }
  header += "\n";
  text += "endmodule\n";
  tarvek_testing::TempTree tree;
  tree.folder(".git");
  tree.write("d.svh", header);
  auto [connection, peer] = tarvek_server::connection::Connection::memory();
  Server server(tarvek_server::state::Workspace{}, connection, tarvek_server::protocol::ClientCapabilities{});
  const std::string uri = "file://" + tree.path("t.sv");
  server.workspace.set_document(uri, text);
  const tarvek_server::params::DocumentFormattingParams p{{uri}, {2, true}};
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_formatting(server, p);
    // The module's own line is laid out, every use's item copied.
    if (!answer || answer->size() != 1) {
      state.SkipWithError("no edit");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
// The first request indexes the header; the figure is that of the requests after it.
BENCHMARK(BM_FormatDisputedUsesFromAHeader)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->MinWarmUpTime(2.0)
    ->Unit(benchmark::kMillisecond);

void BM_OnTypeSemicolon1MB(benchmark::State& state) {
  Open& o = open();
  const tarvek_server::params::DocumentOnTypeFormattingParams p{
      {o.uri()}, o.after_semicolon(), ";", {2, true}};
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_on_type_formatting(o.server().workspace, p);
    if (!answer || answer->size() != 1) {
      state.SkipWithError("no edit");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_OnTypeSemicolon1MB)->Unit(benchmark::kMillisecond);

void BM_OnTypeNewLine1MB(benchmark::State& state) {
  Open& o = open();
  // The line after the spaced statement: the scan runs over half the file.
  tarvek_server::params::Position at = o.after_semicolon();
  at = {at.line + 1, 0};
  const tarvek_server::params::DocumentOnTypeFormattingParams p{{o.uri()}, at, "\n", {2, true}};
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_on_type_formatting(o.server().workspace, p);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_OnTypeNewLine1MB)->Unit(benchmark::kMillisecond);

}  // namespace
