// A port removal beside a chain of macros that ends in a module's name:
// `define W0 leaf, each `define Wi `W<i-1>, and `W<n-1> u_leaf(...) in the
// module above `leaf`. The removal refuses (the chain writes an instance of
// `leaf`), and finding that must cost about linear time in the chain's
// length: 4 times the macros, at most about 5 times the time. Rows of 1,000,
// 4,000 and 16,000 macros, each cold (no cache) and warm (a cache kept
// across iterations, as the server keeps one between requests).
//
// The same beside a chain of pasting macros, each invoked once: `define P0(a,
// b) a``b, each `define Pi(a, b) `P<i-1>(a, b), a line `logic `Pi(wi, _x);`
// per link, and `P<n-1>(le, af) u_leaf(...), which joins `leaf`.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "vlog_refactor/ports/remove.h"

namespace {

using vlog_refactor::scope::Cache;
using vlog_refactor::scope::Source;

constexpr std::string_view kLeaf =
    "module leaf (input logic clk_i, input logic rst_ni, input logic en_i, output logic q_o);\n"
    "  always_ff @(posedge clk_i or negedge rst_ni) begin\n"
    "    if (!rst_ni) q_o <= 1'b0;\n"
    "    else q_o <= ~q_o;\n"
    "  end\n"
    "endmodule\n";

std::vector<Source> chain_project(std::size_t macros) {
  std::string top = "`define W0 leaf\n";
  for (std::size_t i = 1; i < macros; ++i) top += fmt::format("`define W{} `W{}\n", i, i - 1);
  top += fmt::format(
      "module top (input logic clk_i, input logic rst_ni, input logic en, output logic q);\n"
      "  `W{} u_leaf(.clk_i(clk_i), .rst_ni(rst_ni), .en_i(en), .q_o(q));\n"
      "endmodule\n",
      macros - 1);
  return {{"/bench/rtl/leaf.sv", std::string(kLeaf)}, {"/bench/rtl/top.sv", std::move(top)}};
}

std::vector<Source> pasting_chain_project(std::size_t macros) {
  std::string top = "`define P0(a, b) a``b\n";
  for (std::size_t i = 1; i < macros; ++i) top += fmt::format("`define P{}(a, b) `P{}(a, b)\n", i, i - 1);
  top += "module top (input logic clk_i, input logic rst_ni, input logic en, output logic q);\n";
  for (std::size_t i = 1; i < macros; ++i) top += fmt::format("  logic `P{}(w{}, _x);\n", i, i);
  top += fmt::format(
      "  `P{}(le, af) u_leaf(.clk_i(clk_i), .rst_ni(rst_ni), .en_i(en), .q_o(q));\n"
      "endmodule\n",
      macros - 1);
  return {{"/bench/rtl/leaf.sv", std::string(kLeaf)}, {"/bench/rtl/top.sv", std::move(top)}};
}

void remove_port(benchmark::State& state, const std::vector<Source>& sources) {
  const bool warm = state.range(1) != 0;
  const auto offset = static_cast<std::uint32_t>(kLeaf.find("en_i"));
  Cache cache;
  if (warm) (void)vlog_refactor::ports::removal(sources, "/bench/rtl/leaf.sv", offset, &cache);
  std::string answer;
  for (auto _ : state) {
    auto r = vlog_refactor::ports::removal(sources, "/bench/rtl/leaf.sv", offset, warm ? &cache : nullptr);
    answer = r ? "applied" : r.error();
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(answer.substr(0, 60));
}

void BM_RemovePortBesideMacroChain(benchmark::State& state) {
  remove_port(state, chain_project(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_RemovePortBesideMacroChain)
    ->ArgNames({"macros", "warm"})
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_RemovePortBesidePastingChain(benchmark::State& state) {
  remove_port(state, pasting_chain_project(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_RemovePortBesidePastingChain)
    ->ArgNames({"macros", "warm"})
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
