// The whole formatting pipeline, one thread: parse, lay out and print,
// verify the output against the input, format the output again and compare
// (format::format_file). Over the largest corpus file that parses strictly
// and over a generated file of 20,000 lines of mixed modules; the target is
// under 150 ms for the generated file in a release build.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "corpus_input.h"
#include "vlog_formatter/format.h"

namespace {

using vlog_formatter::format::Options;

// Modules of several shapes, with comments, directives, parameters, ports,
// declarations, processes, generate loops and instances, up to `lines` lines.
std::string mixed_modules(std::size_t lines) {
  std::string out;
  std::size_t count = 0;
  auto add = [&](const std::string& line) {
    out += line;
    out += '\n';
    ++count;
  };
  for (int m = 0; count < lines; ++m) {
    const std::string n = std::to_string(m);
    add("// Module " + n + ": a registered datapath with a small decoder.");
    add("`define DEPTH_" + n + " 16");
    add("module stage_" + n + " #(parameter int WIDTH = 8, parameter int DEPTH = `DEPTH_" + n + ") (");
    add("  input  logic             clk,");
    add("  input  logic             rst_n,   // active low");
    add("  input  logic [WIDTH-1:0] data_in,");
    add("  output logic [WIDTH-1:0] data_out");
    add(");");
    add("  localparam int HALF = WIDTH / 2;");
    add("  logic [WIDTH-1:0] pipe [DEPTH];");
    add("  wire  [HALF-1:0]  low = data_in[HALF-1:0];");
    add("  /* the decoder");
    add("     keeps one hot state */");
    add("  always_ff @(posedge clk or negedge rst_n) begin");
    add("    if (!rst_n) begin");
    add("      pipe[0] <= '0;");
    add("    end else begin");
    add("      pipe[0] <= data_in ^ {HALF{2'b01}};");
    add("    end");
    add("  end");
    add("  always_comb begin");
    add("    case (low)");
    add("      4'd0: data_out = pipe[DEPTH-1];");
    add("      4'd1: data_out = ~pipe[DEPTH-1];");
    add("      default: data_out = '0;");
    add("    endcase");
    add("  end");
    add("  genvar i;");
    add("  generate");
    add("    for (i = 1; i < DEPTH; i = i + 1) begin : g_pipe");
    add("      always_ff @(posedge clk) pipe[i] <= pipe[i-1];");
    add("    end");
    add("  endgenerate");
    add("endmodule : stage_" + n);
    add("");
    add("module top_" + n +
        " (input logic clk, input logic rst_n, input logic [7:0] a, output logic [7:0] y);");
    add("  stage_" + n + " #(.WIDTH(8)) u_stage (.clk(clk), .rst_n(rst_n), .data_in(a), .data_out(y));");
    add("  assign unused_" + n + " = a[0] & a[1] | (a[2] ? a[3] : a[4]);");
    add("endmodule");
    add("");
  }
  return out;
}

void run_pipeline(benchmark::State& state, const std::string& text) {
  if (text.empty()) {
    state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
    return;
  }
  const Options options{100, 2};
  auto warm = vlog_formatter::format::format_file(text, options);
  if (!warm.ok()) {
    state.SkipWithError(("the input does not format: " + warm.error().display()).c_str());
    return;
  }
  for (auto _ : state) {
    auto result = vlog_formatter::format::format_file(text, options);
    benchmark::DoNotOptimize(result.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
}

// `n` macros whose definitions tools read differently (a line comment ending
// in a backslash with more below), each used once in a localparam of one
// module: every item holding a use is copied as written, and the proof of
// the result compares the rest of each use's line.
std::string disputed_uses(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    out += "`define D" + k + " " + k + " // c \\\n";
  }
  out += "module m;\n";
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    out += "localparam int P" + k + " = `D" + k + "\n;\n";
  }
  out += "endmodule\n";
  return out;
}

void BM_FormatLargestCorpusFile(benchmark::State& state) {
  static const std::string text = [] {
    std::string largest;
    for (const std::string& t : tarvek_bench::corpus_texts()) {
      if (t.size() > largest.size() && vlog_formatter::format::format_once(t, Options{100, 2}).ok())
        largest = t;
    }
    return largest;
  }();
  run_pipeline(state, text);
}

void BM_FormatMixedModules20kLines(benchmark::State& state) {
  static const std::string text = mixed_modules(20000);
  run_pipeline(state, text);
}

// Before the work on it: 0.19 s at 16,000 and 2.5 s at 64,000.
void BM_FormatDisputedUses(benchmark::State& state) {
  const std::string text = disputed_uses(static_cast<std::size_t>(state.range(0)));
  run_pipeline(state, text);
}

}  // namespace

BENCHMARK(BM_FormatDisputedUses)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatLargestCorpusFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatMixedModules20kLines)->Unit(benchmark::kMillisecond);
