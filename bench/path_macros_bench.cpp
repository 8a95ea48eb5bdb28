// Removing a port beside many macros that each write a hierarchical path
// to a parameter (`define Hi(x) t.u_leaf.x), each invoked once with the port
// as its argument (`Hi(en_i)): every invocation reaches the port, and the
// removal refuses naming the first few. The refusal must cost about linear
// time in the macros: 4 times the macros, at most about 5 times the time.
// Rows of 1,000, 4,000 and 16,000 macros, each request on a warm server (the
// same removal asked once before the one timed).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "indexed_server.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace {

namespace json = tarvek_server::json;

constexpr std::string_view kLeaf =
    "module leaf (input logic clk_i, input logic en_i, output logic q_o);\n"
    "  always_ff @(posedge clk_i) q_o <= ~q_o;\n"
    "endmodule\n";

constexpr std::string_view kTop =
    "module top (input logic clk_i, input logic en, output logic q);\n"
    "  leaf u_leaf (.clk_i(clk_i), .en_i(en), .q_o(q));\n"
    "endmodule\n";

std::string tb(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += fmt::format("`define H{}(x) t.u_leaf.x\n", i);
  out += "module tb;\n  logic clk, en, q;\n  top t (.clk_i(clk), .en(en), .q(q));\n";
  for (std::size_t i = 0; i < n; ++i) out += fmt::format("  initial $display(\"%b\", `H{}(en_i));\n", i);
  return out + "endmodule\n";
}

std::string remove_en_i(tarvek_bench::IndexedServer& indexed, const std::string& leaf_uri) {
  const std::size_t at = kLeaf.find("en_i");
  const json::Json position = {{"line", 0}, {"character", at}};
  auto r = tarvek_server::ports::execute(*indexed.server, "tarvek.removePort", {leaf_uri, position});
  while (indexed.peer.from_server->try_receive()) {
  }
  return r ? std::string("applied") : r.error();
}

void BM_RemovePortBesidePathMacros(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  tarvek_testing::ProjectTree tree;
  tree.write("rtl/leaf.sv", std::string(kLeaf));
  tree.write("rtl/top.sv", std::string(kTop));
  tree.write("rtl/tb.sv", tb(n));
  tarvek_bench::IndexedServer indexed(tree.root());
  const std::string leaf_uri = "file://" + tree.path("rtl/leaf.sv");
  std::string answer = remove_en_i(indexed, leaf_uri);  // warms the server's caches
  for (auto _ : state) answer = remove_en_i(indexed, leaf_uri);
  state.SetLabel(answer.substr(0, 70));
}
BENCHMARK(BM_RemovePortBesidePathMacros)
    ->ArgName("macros")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
