// Requests to the server beside generated macros whose names are built by
// pasting, each a request on a freshly indexed project (the first an editor
// sends after opening it). Reading which macros an invocation may invoke,
// and what a macro may write, must cost about linear time and memory in the
// macros: 4 times the macros, at most about 5 times the time and memory.
// Rows of 1,000, 4,000 and 16,000 macros; run one row a process to read its
// peak_rss_mb as that row's.
//
// Aliases: `define dv_fatal $display("fatal");, `define down(SEV_=fatal)
// `dv_``SEV_, `define A0 `down, each `define Ai `A<i-1>, and `A<n-1>(fatal)
// in `top`; a signal of `top` is renamed.
//
// Joins: n macros `define Wi(A) `p``A``_zz and n names `define pi_zz sig; a
// signal of `top` is renamed.
//
// Picks: n macros `define PICKi(S) `M_``S and `define M_wi 1'b0 above
// `top`, each invoked once there (logic xi = `PICKi(wi);); the ports `top`'s instance
// of `leaf` leaves out are connected (propagatePorts).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "indexed_server.h"
#include "memory.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace {

namespace json = tarvek_server::json;

constexpr std::string_view kLeaf =
    "module leaf (input logic clk_i, input logic en_i, output logic q_o);\n"
    "  always_ff @(posedge clk_i) if (en_i) q_o <= ~q_o;\n"
    "endmodule\n";

std::string aliases_defs(std::size_t n) {
  std::string defs =
      "`define dv_fatal $display(\"fatal\");\n"
      "`define down(SEV_=fatal) `dv_``SEV_\n"
      "`define A0 `down\n";
  for (std::size_t i = 1; i < n; ++i) defs += fmt::format("`define A{} `A{}\n", i, i - 1);
  return defs;
}

std::string aliases_top(std::size_t n) {
  return fmt::format(
      "`include \"defs.svh\"\n"
      "module top (input logic clk_i, input logic en, output logic q);\n"
      "  logic sig;\n"
      "  assign sig = en;\n"
      "  initial `A{}(fatal)\n"
      "  leaf u_leaf (.clk_i(clk_i), .en_i(sig), .q_o(q));\n"
      "endmodule\n",
      n - 1);
}

std::string joins_defs(std::size_t n) {
  std::string defs;
  for (std::size_t i = 0; i < n; ++i) defs += fmt::format("`define W{}(A) `p``A``_zz\n", i);
  for (std::size_t i = 0; i < n; ++i) defs += fmt::format("`define p{}_zz sig\n", i);
  return defs;
}

constexpr std::string_view kJoinsTop =
    "`include \"defs.svh\"\n"
    "module top (input logic clk_i, input logic en, output logic q);\n"
    "  logic sig;\n"
    "  assign sig = en;\n"
    "  leaf u_leaf (.clk_i(clk_i), .en_i(sig), .q_o(q));\n"
    "endmodule\n";

std::string picks_defs(std::size_t n) {
  std::string defs;
  for (std::size_t i = 0; i < n; ++i) defs += fmt::format("`define PICK{}(S) `M_``S\n", i);
  for (std::size_t i = 0; i < n; ++i) defs += fmt::format("`define M_w{} 1'b0\n", i);
  return defs;
}

std::string picks_top(std::size_t n) {
  std::string top = picks_defs(n) + "module top (input logic clk_i, input logic en, output logic q);\n";
  for (std::size_t i = 0; i < n; ++i) top += fmt::format("  logic x{0} = `PICK{0}(w{0});\n", i);
  return top + "  leaf u_leaf (.clk_i(clk_i), .q_o(q));\nendmodule\n";
}

// A project of `defs.svh`, `leaf.sv` and `top.sv`, on disk and indexed by a
// server.
class Project {
 public:
  Project(const std::string& defs, const std::string& top) : top_(top) {
    tree_.write("rtl/defs.svh", defs);
    tree_.write("rtl/leaf.sv", std::string(kLeaf));
    tree_.write("rtl/top.sv", top);
    indexed_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
    server().workspace.set_document(top_uri(), top_);
  }

  tarvek_server::server::Server& server() { return *indexed_->server; }
  std::string top_uri() const { return "file://" + tree_.path("rtl/top.sv"); }
  const std::string& top() const { return top_; }
  void drain() {
    while (indexed_->peer.from_server->try_receive()) {
    }
  }

 private:
  tarvek_testing::ProjectTree tree_;
  std::string top_;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed_;
};

// Runs `request` once a freshly indexed project, timing it alone, and
// labels the row with its answer and the memory the process held.
template <typename Make, typename Request>
void run(benchmark::State& state, const Make& make, const Request& request) {
  std::string answer;
  double indexed_rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Project p = make(static_cast<std::size_t>(state.range(0)));
    indexed_rss = tarvek_bench::resident_mb();
    state.ResumeTiming();
    answer = request(p);
    state.PauseTiming();
    p.drain();
    state.ResumeTiming();
  }
  state.SetLabel(answer.substr(0, 70));
  state.counters["indexed_rss_mb"] = indexed_rss;
  state.counters["peak_rss_mb"] = tarvek_bench::peak_resident_mb();
}

std::string rename_sig(Project& p) {
  const auto offset = static_cast<std::uint32_t>(p.top().find("logic sig;") + 6);
  auto r = tarvek_server::rename::rename(p.server(), p.top_uri(), offset, "sig_q");
  return r ? std::string("applied") : r.error();
}

std::string propagate_at_leaf(Project& p) {
  const std::string& top = p.top();
  const std::size_t at = top.find("u_leaf");
  const auto line =
      static_cast<std::uint32_t>(std::count(top.begin(), top.begin() + static_cast<long>(at), '\n'));
  const auto character = static_cast<std::uint32_t>(at - top.rfind('\n', at) - 1);
  const json::Json position = {{"line", line}, {"character", character}};
  auto r = tarvek_server::ports::execute(p.server(), "tarvek.propagatePorts", {p.top_uri(), position});
  return r ? std::string("applied") : r.error();
}

// 1,000, 4,000 and 16,000, one request each.
void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

void BM_RenameBelowAliasChain(benchmark::State& state) {
  run(
      state, [](std::size_t n) { return Project(aliases_defs(n), aliases_top(n)); }, rename_sig);
}
BENCHMARK(BM_RenameBelowAliasChain)->ArgName("aliases")->Apply(sizes);

void BM_RenameBesideJoinedNames(benchmark::State& state) {
  run(
      state, [](std::size_t n) { return Project(joins_defs(n), std::string(kJoinsTop)); }, rename_sig);
}
BENCHMARK(BM_RenameBesideJoinedNames)->ArgName("macros")->Apply(sizes);

void BM_PropagateBesidePicks(benchmark::State& state) {
  run(
      state, [](std::size_t n) { return Project("", picks_top(n)); }, propagate_at_leaf);
}
BENCHMARK(BM_PropagateBesidePicks)->ArgName("macros")->Apply(sizes);

}  // namespace
