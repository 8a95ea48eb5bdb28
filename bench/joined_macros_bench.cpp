// Refactorings beside macros whose names are joined by pasting. Reading
// which defined names a pasted name may join into, and which invocations
// hand its pieces their words, must cost about linear time in the input:
// 4 times the input, at most about 5 times the time.
//
// A header holds `define W(A, ..., L) `A``B``...``L``_zz (twelve open
// pieces before a literal one) and n macros whose names have 8, 16 or 32
// letters; `top` includes it and instantiates `leaf`. Rows add a port to
// `leaf` and rename a signal of `top`, cold, for n of 1,000, 4,000 and
// 16,000.
//
// A definition continued over n lines, each invoking a pasting macro
// (`define M(A=x) `p_``A, n macros `define p_wI logic pwI;, lines
// `M(wI) sig \), above a module whose signal `sig` is renamed, cold, for n
// of 1,000, 4,000 and 16,000.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "memory.h"
#include "vlog_refactor/ports/add.h"
#include "vlog_refactor/rename/rename.h"

namespace {

using vlog_refactor::scope::Source;

constexpr std::string_view kLeaf =
    "module leaf (input logic clk_i, input logic en_i, output logic q_o);\n"
    "  always_ff @(posedge clk_i) if (en_i) q_o <= ~q_o;\n"
    "endmodule\n";

constexpr std::string_view kTop =
    "`include \"defs.svh\"\n"
    "module top (input logic clk_i, input logic en, output logic q);\n"
    "  logic sig;\n"
    "  assign sig = en;\n"
    "  leaf u_leaf (.clk_i(clk_i), .en_i(sig), .q_o(q));\n"
    "endmodule\n";

// A name of `letters` letters, the i-th: `n`s, then i in base 26.
std::string long_name(std::size_t i, std::size_t letters) {
  std::string tail;
  for (std::size_t k = 0; k < 4; ++k, i /= 26) tail.insert(tail.begin(), static_cast<char>('a' + i % 26));
  return std::string(letters - tail.size(), 'n') + tail;
}

std::vector<Source> long_names_project(std::size_t macros, std::size_t letters) {
  std::string defs =
      "`define W(A, B, C, D, E, F, G, H, I, J, K, L) `A``B``C``D``E``F``G``H``I``J``K``L``_zz\n";
  for (std::size_t i = 0; i < macros; ++i) defs += fmt::format("`define {} sig\n", long_name(i, letters));
  return {{"/bench/rtl/defs.svh", std::move(defs)},
          {"/bench/rtl/leaf.sv", std::string(kLeaf)},
          {"/bench/rtl/top.sv", std::string(kTop)}};
}

std::vector<Source> continued_definition_project(std::size_t lines) {
  std::string top = "`define M(A=x) `p_``A\n";
  for (std::size_t i = 0; i < lines; ++i) top += fmt::format("`define p_w{} logic pw{};\n", i, i);
  top += "`define BIG \\\n";
  for (std::size_t i = 0; i < lines; ++i)
    top += fmt::format("  `M(w{}) sig{}\n", i, i + 1 < lines ? " \\" : "");
  top +=
      "module top (input logic en, output logic q);\n"
      "  logic sig;\n"
      "  assign sig = en;\n"
      "  assign q = sig;\n"
      "endmodule\n";
  return {{"/bench/rtl/top.sv", std::move(top)}};
}

void label(benchmark::State& state, bool applied, const std::string& refusal) {
  state.SetLabel(applied ? "applied" : refusal.substr(0, 60));
  state.counters["heap_mb"] = tarvek_bench::heap_mb();
  state.counters["peak_rss_mb"] = tarvek_bench::peak_resident_mb();
}

void rename_sig(benchmark::State& state, const std::vector<Source>& sources) {
  const Source& top = sources.back();
  const auto offset = static_cast<std::uint32_t>(top.second.rfind("logic sig;") + 6);
  bool applied = false;
  std::string refusal;
  for (auto _ : state) {
    auto r = vlog_refactor::rename::rename(sources, top.first, offset, "sig_q");
    applied = static_cast<bool>(r);
    if (!r) refusal = r.error();
    benchmark::DoNotOptimize(r);
  }
  label(state, applied, refusal);
}

void BM_AddPortBesideLongPastedNames(benchmark::State& state) {
  const std::vector<Source> sources =
      long_names_project(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  const vlog_refactor::ports::ModuleTarget target = vlog_refactor::ports::module_target::Named{"leaf"};
  bool applied = false;
  std::string refusal;
  for (auto _ : state) {
    auto r = vlog_refactor::ports::add_port(sources, target, "input logic mode_i");
    applied = static_cast<bool>(r);
    if (!r) refusal = r.error();
    benchmark::DoNotOptimize(r);
  }
  label(state, applied, refusal);
}
BENCHMARK(BM_AddPortBesideLongPastedNames)
    ->ArgNames({"macros", "letters"})
    ->ArgsProduct({{1000, 4000, 16000}, {8, 16, 32}})
    ->Unit(benchmark::kMillisecond);

void BM_RenameBesideLongPastedNames(benchmark::State& state) {
  rename_sig(state, long_names_project(static_cast<std::size_t>(state.range(0)),
                                       static_cast<std::size_t>(state.range(1))));
}
BENCHMARK(BM_RenameBesideLongPastedNames)
    ->ArgNames({"macros", "letters"})
    ->ArgsProduct({{1000, 4000, 16000}, {8, 16, 32}})
    ->Unit(benchmark::kMillisecond);

void BM_RenameBelowContinuedDefinition(benchmark::State& state) {
  rename_sig(state, continued_definition_project(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_RenameBelowContinuedDefinition)
    ->ArgNames({"lines"})
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
