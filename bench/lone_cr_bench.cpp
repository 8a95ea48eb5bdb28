// Texts whose lines end in a lone "\r", as some editors still write them, so
// that a line feed is far away or missing: each step must stay linear in the
// text. Rows of 1 MB and 4 MB (2 MB in between for the formatting) of "//"
// lines: lexing alone, the first document-symbol answer of a document just
// opened (lexing, parsing and the model), whole-file formatting, and range
// formatting of the first lines of comments ended in turn by a lone "\r" and
// by a line feed. Four times the text should take about four times as long.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"
#include "vlog_parser/lexer/lexer.h"

namespace {

using tarvek_server::server::Server;

constexpr std::size_t kMegabyte = 1 << 20;

// A module of `bytes` or so whose lines, comment lines among them, all end in a lone "\r".
std::string lone_cr_comments(std::size_t bytes) {
  std::string text = "module m (input logic a, output logic b);\r";
  const std::string line = "  // note about the design, line\r";
  text.reserve(bytes + 64);
  while (text.size() < bytes) text += line;
  text += "  assign b = a;\rendmodule\r";
  return text;
}

// About `bytes` of comment lines whose two comments a lone "\r" parts, each
// pair ended by a line feed.
std::string lone_cr_pairs(std::size_t bytes) {
  const std::string pair = "  // note\r  // verilator lint_off WIDTH\n";
  std::string text;
  text.reserve(bytes + pair.size());
  while (text.size() < bytes) text += pair;
  return text;
}

// A server on an in-memory connection, for one open document at a time.
class Opened {
 public:
  Opened() {
    tree_.folder(".git");
    auto [connection, peer] = tarvek_server::connection::Connection::memory();
    peer_ = std::move(peer);
    server_ = std::make_unique<Server>(tarvek_server::state::Workspace{}, connection,
                                       tarvek_server::protocol::ClientCapabilities{});
    uri_ = "file://" + tree_.path("notes.sv");
  }
  Server& server() { return *server_; }
  const std::string& uri() const { return uri_; }

 private:
  tarvek_testing::TempTree tree_;
  std::string uri_;
  tarvek_server::connection::MemoryPeer peer_;
  std::unique_ptr<Server> server_;
};

void BM_TokenizeLoneCrComments(benchmark::State& state) {
  const std::string text = lone_cr_comments(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  for (auto _ : state) {
    auto tokens = vlog_parser::lexer::tokenize(text);
    if (!tokens) {
      state.SkipWithError("lexical error");
      return;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeLoneCrComments)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Each answer is the first after the document was set, as on opening it.
void BM_DocumentSymbolLoneCrComments(benchmark::State& state) {
  const std::string text = lone_cr_comments(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  Opened o;
  const tarvek_server::params::DocumentSymbolParams p{{o.uri()}};
  for (auto _ : state) {
    o.server().workspace.set_document(o.uri(), text);
    auto answer = tarvek_server::server::handle_document_symbol(o.server().workspace, p);
    if (!answer) {
      state.SkipWithError("no answer");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_DocumentSymbolLoneCrComments)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_FormatDocumentLoneCrComments(benchmark::State& state) {
  const std::string text = lone_cr_comments(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  Opened o;
  o.server().workspace.set_document(o.uri(), text);
  const tarvek_server::params::DocumentFormattingParams p{{o.uri()}, {2, true}};
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_formatting(o.server(), p);
    if (!answer) {
      state.SkipWithError("refused");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_FormatDocumentLoneCrComments)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RangeFormatLoneCrPairs(benchmark::State& state) {
  const std::string text = lone_cr_pairs(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  Opened o;
  o.server().workspace.set_document(o.uri(), text);
  const tarvek_server::params::DocumentRangeFormattingParams p{{o.uri()}, {{0, 0}, {3, 0}}, {2, true}};
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_range_formatting(o.server(), p);
    if (!answer) {
      state.SkipWithError("refused");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_RangeFormatLoneCrPairs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
