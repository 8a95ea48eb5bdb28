// Connecting the missing ports of an instance whose module stands below a
// chain of conditional defines written against the reading order:
// `define D0 at the top, then `ifdef D<i-1> `define D<i> `endif for i from
// n down to 1, so that each define counts only once the one below it does.
// Reading which defines count must cost about linear time in the chain's
// length: 4 times the links, at most about 5 times the time. Rows of 1,000,
// 4,000 and 16,000 links, each cold (no cache) and warm (a cache kept across
// iterations, as the server keeps one between requests).
//
// The same chain spread over a file list, one link a file in the list's
// order (`define D0 in the first, `ifdef D<i-1> `define D<i> `endif in the
// next ones), with the port of the module below inside `ifdef D<n-1>: what
// each file leaves defined for those after it must cost about linear time
// and memory in the number of files. Those rows report the heap the process
// holds after them and its peak resident memory: run one row a process
// (--benchmark_filter) to read that peak as the row's own.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "memory.h"
#include "vlog_refactor/ports/connect.h"

namespace {

using vlog_refactor::scope::Cache;
using vlog_refactor::scope::FileText;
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

constexpr std::string_view kListedCnt =
    "module cnt (input logic clk_i,\n"
    "`ifdef D{}\n"
    "  input logic sel_i,\n"
    "`endif\n"
    "  output logic q_o);\n"
    "  always_ff @(posedge clk_i) q_o <= ~q_o;\n"
    "endmodule\n";

constexpr std::string_view kListedTop =
    "module top(input logic clk_i, input logic sel_i, output logic q_o);\n"
    "  cnt u_cnt (.clk_i(clk_i), .q_o(q_o));\n"
    "endmodule\n";

// The files of the list in its order: f0.sv .. f<n-1>.sv, cnt.sv, top.sv.
std::vector<Source> listed_chain_project(std::size_t files) {
  std::vector<Source> out;
  out.push_back({"/bench/rtl/f0.sv", "`define D0\nmodule m0; endmodule\n"});
  for (std::size_t i = 1; i < files; ++i) {
    out.push_back({fmt::format("/bench/rtl/f{}.sv", i),
                   fmt::format("`ifdef D{}\n`define D{}\n`endif\nmodule m{}; endmodule\n", i - 1, i, i)});
  }
  out.push_back({"/bench/rtl/cnt.sv", fmt::format(fmt::runtime(kListedCnt), files - 1)});
  out.push_back({"/bench/rtl/top.sv", std::string(kListedTop)});
  return out;
}

// Whether the edit connects the port inside the last link's arm.
bool connects_sel(const vlog_refactor::ports::Finished& f) {
  for (const auto& [path, edits] : f.edit.edits) {
    for (const auto& e : edits) {
      if (e.new_text.find(".sel_i") != std::string::npos) return true;
    }
  }
  return false;
}

void BM_ConnectBelowListedDefineChain(benchmark::State& state) {
  const std::vector<Source> sources = listed_chain_project(static_cast<std::size_t>(state.range(0)));
  const std::vector<FileText> texts = vlog_refactor::scope::file_texts(sources);
  std::vector<std::string> order;
  for (const auto& [path, text] : sources) order.push_back(path);
  const bool warm = state.range(1) != 0;
  const auto offset = static_cast<std::uint32_t>(kListedTop.find("u_cnt"));
  Cache cache;
  const auto project = [&](Cache* c) {
    vlog_refactor::scope::Project p{texts, nullptr, c};
    p.compile_order = order;
    return p;
  };
  if (warm) (void)vlog_refactor::ports::propagate_ports(project(&cache), "/bench/rtl/top.sv", offset);
  std::string answer;
  for (auto _ : state) {
    auto r =
        vlog_refactor::ports::propagate_ports(project(warm ? &cache : nullptr), "/bench/rtl/top.sv", offset);
    answer = !r ? r.error() : connects_sel(*r) ? "applied" : "sel_i left unconnected";
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(answer.substr(0, 60));
  state.counters["heap_mb"] = tarvek_bench::heap_mb();
  state.counters["peak_rss_mb"] = tarvek_bench::peak_resident_mb();
}
BENCHMARK(BM_ConnectBelowListedDefineChain)
    ->ArgNames({"files", "warm"})
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
