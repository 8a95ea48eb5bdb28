// Connecting the missing ports of an instance whose module stands below a
// chain of conditional defines written against the reading order:
// `define D0 at the top, then `ifdef D<i-1> `define D<i> `endif for i from
// n down to 1, so that each define counts only once the one below it does.
// Reading which defines count must cost about linear time in the chain's
// length: 4 times the links, at most about 5 times the time. Rows of 1,000,
// 4,000 and 16,000 links, each cold (no cache) and warm (a cache kept across
// iterations, as the server keeps one between requests).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "vlog_refactor/ports/connect.h"

namespace {

using vlog_refactor::scope::Cache;
using vlog_refactor::scope::Source;

constexpr std::string_view kCnt =
    "module cnt (input logic clk_i,\n"
    "`ifdef WIDE\n"
    "  input logic [7:0] d_i,\n"
    "`else\n"
    "  input logic d_i,\n"
    "  input logic sel_i,\n"
    "`endif\n"
    "  output logic q_o);\n"
    "  always_ff @(posedge clk_i) q_o <= ^d_i;\n"
    "endmodule\n";

constexpr std::string_view kTop =
    "module top(input logic clk_i, input logic [7:0] d_i, input logic sel_i, output logic q_o);\n"
    "  cnt u_cnt (.clk_i(clk_i), .d_i(d_i));\n"
    "endmodule\n";

std::vector<Source> chain_project(std::size_t links) {
  std::string cnt = "`define D0\n";
  for (std::size_t i = links; i >= 1; --i) cnt += fmt::format("`ifdef D{}\n`define D{}\n`endif\n", i - 1, i);
  cnt += kCnt;
  return {{"/bench/rtl/cnt.sv", std::move(cnt)}, {"/bench/rtl/top.sv", std::string(kTop)}};
}

void BM_ConnectBelowDefineChain(benchmark::State& state) {
  const std::vector<Source> sources = chain_project(static_cast<std::size_t>(state.range(0)));
  const bool warm = state.range(1) != 0;
  const auto offset = static_cast<std::uint32_t>(kTop.find("u_cnt"));
  Cache cache;
  if (warm) (void)vlog_refactor::ports::propagate_ports(sources, "/bench/rtl/top.sv", offset, &cache);
  std::string answer;
  for (auto _ : state) {
    auto r =
        vlog_refactor::ports::propagate_ports(sources, "/bench/rtl/top.sv", offset, warm ? &cache : nullptr);
    answer = r ? "applied" : r.error();
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(answer.substr(0, 60));
}
BENCHMARK(BM_ConnectBelowDefineChain)
    ->ArgNames({"links", "warm"})
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
