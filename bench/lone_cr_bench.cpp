// Texts whose lines end in a lone "\r", as some editors still write them, so
// that a line feed is far away or missing: each step must stay linear in the
// text. Rows of 1 MB and 4 MB (2 MB in between for the formatting) of "//"
// lines: lexing alone, the first document-symbol answer of a document just
// opened (lexing, parsing and the model), whole-file formatting, and range
// formatting of the first lines of comments ended in turn by a lone "\r" and
// by a line feed. Four times the text should take about four times as long.
//
// The *Code rows read 1, 4 and 16 MB of SystemVerilog (packages, classes,
// interfaces, modules) whose lines all end in a lone "\r" (ends:0), end in
// turn in "\r", "\n" and "\r\n" (ends:1), or end in "\n" (ends:2, for
// comparison): document symbols of a document just set and again on the same
// text, folding, semantic tokens, hover, the diagnostics of a document just
// set, and whole-file formatting (an answer or a refusal, whichever the
// server gives).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "corpus_input.h"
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

// ends:0 gives every line a lone "\r"; ends:1 gives the lines "\r", "\n"
// and "\r\n" in turn; ends:2 keeps the "\n"s, the figure to compare with.
std::string code_with_ends(std::size_t megabytes, std::int64_t ends) {
  const std::string lf = tarvek_bench::synthetic_sv_text(megabytes * kMegabyte);
  if (ends == 2) return lf;
  static constexpr std::string_view kTurns[] = {"\r", "\n", "\r\n"};
  std::string text;
  text.reserve(lf.size() + lf.size() / 16);
  std::size_t line = 0;
  for (const char c : lf) {
    if (c != '\n') {
      text += c;
    } else {
      text += ends == 0 ? kTurns[0] : kTurns[line % 3];
      ++line;
    }
  }
  return text;
}

void code_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"MB", "ends"});
  for (const std::int64_t ends : {0, 1, 2}) {
    for (const std::int64_t mb : {1, 4, 16}) b->Args({mb, ends});
  }
  b->Unit(benchmark::kMillisecond);
}

std::string code_text(const benchmark::State& state) {
  return code_with_ends(static_cast<std::size_t>(state.range(0)), state.range(1));
}

// Each answer is the first after the document was set, as on opening it.
void BM_DocumentSymbolCode(benchmark::State& state) {
  const std::string text = code_text(state);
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
BENCHMARK(BM_DocumentSymbolCode)->Apply(code_args);

// Every answer after the first, on the text set once: what is derived once
// per text is not made again.
void BM_DocumentSymbolCodeAgain(benchmark::State& state) {
  const std::string text = code_text(state);
  Opened o;
  o.server().workspace.set_document(o.uri(), text);
  const tarvek_server::params::DocumentSymbolParams p{{o.uri()}};
  (void)tarvek_server::server::handle_document_symbol(o.server().workspace, p);
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_document_symbol(o.server().workspace, p);
    if (!answer) {
      state.SkipWithError("no answer");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_DocumentSymbolCodeAgain)->Apply(code_args);

// A request that reads the document set once, timed after its first answer.
template <typename Ask>
void read_again(benchmark::State& state, Ask ask) {
  const std::string text = code_text(state);
  Opened o;
  o.server().workspace.set_document(o.uri(), text);
  (void)ask(o);
  for (auto _ : state) {
    auto answer = ask(o);
    if (!answer) {
      state.SkipWithError("no answer");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_FoldingCode(benchmark::State& state) {
  read_again(state, [](Opened& o) {
    return tarvek_server::server::handle_folding_range(o.server().workspace, {{o.uri()}});
  });
}
BENCHMARK(BM_FoldingCode)->Apply(code_args);

void BM_SemanticTokensCode(benchmark::State& state) {
  read_again(state, [](Opened& o) {
    return tarvek_server::server::handle_semantic_tokens_full(o.server(), {{o.uri()}});
  });
}
BENCHMARK(BM_SemanticTokensCode)->Apply(code_args);

// Hover on a name near the end of the text, the last module's "acc".
void BM_HoverCode(benchmark::State& state) {
  read_again(state, [](Opened& o) {
    const tarvek_server::state::Document* d = o.server().workspace.document(o.uri());
    const auto at = static_cast<std::uint32_t>(d->text->rfind("acc <= mix"));
    return tarvek_server::server::handle_hover(o.server().workspace,
                                               {{o.uri()}, d->positions().position(at)});
  });
}
BENCHMARK(BM_HoverCode)->Apply(code_args);

// The diagnostics of a document just set, as published after didOpen.
void BM_DiagnosticsCode(benchmark::State& state) {
  const std::string text = code_text(state);
  Opened o;
  const tarvek_server::params::DocumentDiagnosticParams p{{o.uri()}, std::nullopt, std::nullopt};
  for (auto _ : state) {
    o.server().workspace.set_document(o.uri(), text);
    auto answer = tarvek_server::server::handle_document_diagnostic(o.server(), p);
    if (!answer) {
      state.SkipWithError("no answer");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_DiagnosticsCode)->Apply(code_args);

// Whole-file formatting; "edits" is the answer's count of edits, 0 where the
// server refused (or found nothing to change).
void BM_FormatDocumentCode(benchmark::State& state) {
  const std::string text = code_text(state);
  Opened o;
  o.server().workspace.set_document(o.uri(), text);
  const tarvek_server::params::DocumentFormattingParams p{{o.uri()}, {2, true}};
  std::size_t edits = 0;
  for (auto _ : state) {
    auto answer = tarvek_server::server::handle_formatting(o.server(), p);
    edits = answer && answer->is_array() ? answer->size() : 0;
    benchmark::DoNotOptimize(answer);
  }
  state.counters["edits"] = static_cast<double>(edits);
}
BENCHMARK(BM_FormatDocumentCode)->Apply(code_args);

}  // namespace
