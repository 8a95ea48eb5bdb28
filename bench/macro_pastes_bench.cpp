// Requests to the server beside macros whose definitions paste a header,
// warm (a request answered once before, as an editor's session goes on).
// Reading what an invocation pastes must cost about linear time in the
// invocations: 4 times the macros, at most about 5 times the time.
//
// Invokers: n macros `define PI `include "hI.svh", each header guarded
// (`ifndef HI / `define HI / int mI; / `endif), invoked one after another
// in a class k beside its member x, and a function returning x + m<n-1>;
// references at the member, its rename, and definition at m<n-1>. Once with
// the invocations in the class's body, once in the function's.
//
// Chain: `define M0 `include "loc.svh" (loc.svh: int x = 3;), each
// `define Mi `M<i-1>, and `M<n-1> in a function of a class beside its
// member x; hover at the member's use, highlights there and at the member.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "indexed_server.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace {

namespace params = tarvek_server::params;
namespace srv = tarvek_server::server;

// A project on disk, indexed by a server, with the class's file open.
class Project {
 public:
  void write(const std::string& path, const std::string& text) { tree_.write(path, text); }
  void open(const std::string& path, const std::string& text) {
    indexed_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
    open_ = path;
    text_ = text;
    server().workspace.set_document(uri(), text);
  }

  srv::Server& server() { return *indexed_->server; }
  std::string uri() const { return "file://" + tree_.path(open_); }
  std::uint32_t offset(std::string_view word) const { return static_cast<std::uint32_t>(text_.find(word)); }
  // The position of `word`'s first spelling in the open file, `past` bytes
  // into it.
  params::TextDocumentPositionParams at(std::string_view word, std::uint32_t past = 0) const {
    const std::size_t offset = text_.find(word) + past;
    const auto line = static_cast<std::uint32_t>(
        std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    const auto character = static_cast<std::uint32_t>(offset - text_.rfind('\n', offset) - 1);
    return {{uri()}, {line, character}};
  }
  void drain() {
    while (indexed_->peer.from_server->try_receive()) {
    }
  }

 private:
  tarvek_testing::ProjectTree tree_;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed_;
  std::string open_;
  std::string text_;
};

std::unique_ptr<Project> invokers(std::size_t n, bool in_function) {
  auto p = std::make_unique<Project>();
  std::string text;
  std::string invocations;
  for (std::size_t k = 0; k < n; ++k) {
    p->write(fmt::format("rtl/h{}.svh", k),
             fmt::format("`ifndef H{0}\n`define H{0}\nint m{0};\n`endif\n", k));
    text += fmt::format("`define P{0} `include \"h{0}.svh\"\n", k);
    invocations += fmt::format("`P{}\n", k);
  }
  text += "class k;\nint x = 1;\n";
  if (!in_function) text += invocations;
  text += "function int f();\n";
  if (in_function) text += invocations;
  text += fmt::format("return x + m{};\nendfunction\nendclass\n", n - 1);
  p->write("rtl/k.sv", text);
  p->open("rtl/k.sv", text);
  return p;
}

std::unique_ptr<Project> chain(std::size_t n) {
  auto p = std::make_unique<Project>();
  p->write("rtl/loc.svh", "int x = 3;\n");
  std::string text = "`define M0 `include \"loc.svh\"\n";
  for (std::size_t k = 1; k < n; ++k) text += fmt::format("`define M{} `M{}\n", k, k - 1);
  text += fmt::format(
      "class k;\nint x = 1;\nfunction int get();\n`M{}\nreturn x;\nendfunction\n"
      "function void run();\n$display(\"get=%0d x=%0d\", get(), x);\nendfunction\nendclass\n",
      n - 1);
  p->write("rtl/k.sv", text);
  p->open("rtl/k.sv", text);
  return p;
}

std::string shown(const srv::Outcome& o) {
  if (!o) return "failed";
  return o->dump().substr(0, 70);
}

// Builds the project of `state.range(0)` once, answers `request` once
// untimed (the cold request), then times it warm.
template <typename Make, typename Request>
void run(benchmark::State& state, const Make& make, const Request& request) {
  const std::unique_ptr<Project> p = make(static_cast<std::size_t>(state.range(0)));
  std::string answer = request(*p);
  p->drain();
  for (auto _ : state) {
    answer = request(*p);
    state.PauseTiming();
    p->drain();
    state.ResumeTiming();
  }
  state.SetLabel(answer);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

std::string references(Project& p) {
  const params::TextDocumentPositionParams at = p.at("x = 1");
  return shown(srv::handle_references(p.server(), {at.text_document, at.position, true}));
}

std::string rename(Project& p) {
  auto r = tarvek_server::rename::rename(p.server(), p.uri(), p.offset("x = 1"), "zq");
  return r ? std::string("applied") : r.error().substr(0, 70);
}

std::string definition(Project& p) { return shown(srv::handle_definition(p.server(), p.at("+ m", 2))); }

// At the member's use in run().
std::string hover(Project& p) { return shown(srv::handle_hover(p.server().workspace, p.at("), x)", 3))); }

std::string highlights(Project& p) {
  return shown(srv::handle_document_highlight(p.server().workspace, p.at("x = 1")));
}

std::string highlights_at_use(Project& p) {
  return shown(srv::handle_document_highlight(p.server().workspace, p.at("), x)", 3)));
}

template <bool kInFunction, std::string (*kRequest)(Project&)>
void invokers_request(benchmark::State& state) {
  run(
      state, [](std::size_t n) { return invokers(n, kInFunction); }, kRequest);
}

template <std::string (*kRequest)(Project&)>
void chain_request(benchmark::State& state) {
  run(state, chain, kRequest);
}

void BM_ReferencesBesideClassInvokers(benchmark::State& s) { invokers_request<false, references>(s); }
void BM_RenameBesideClassInvokers(benchmark::State& s) { invokers_request<false, rename>(s); }
void BM_DefinitionAmongClassInvokers(benchmark::State& s) { invokers_request<false, definition>(s); }
void BM_ReferencesBesideFunctionInvokers(benchmark::State& s) { invokers_request<true, references>(s); }
void BM_RenameBesideFunctionInvokers(benchmark::State& s) { invokers_request<true, rename>(s); }
void BM_DefinitionAmongFunctionInvokers(benchmark::State& s) { invokers_request<true, definition>(s); }
void BM_HoverBelowPastingChain(benchmark::State& s) { chain_request<hover>(s); }
void BM_HighlightsBelowPastingChain(benchmark::State& s) { chain_request<highlights>(s); }
void BM_HighlightsAtUseBelowPastingChain(benchmark::State& s) { chain_request<highlights_at_use>(s); }

BENCHMARK(BM_ReferencesBesideClassInvokers)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_RenameBesideClassInvokers)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_DefinitionAmongClassInvokers)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_ReferencesBesideFunctionInvokers)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_RenameBesideFunctionInvokers)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_DefinitionAmongFunctionInvokers)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_HoverBelowPastingChain)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_HighlightsBelowPastingChain)->ArgName("macros")->Apply(sizes);
BENCHMARK(BM_HighlightsAtUseBelowPastingChain)->ArgName("macros")->Apply(sizes);

}  // namespace
