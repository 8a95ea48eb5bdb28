/*
 * Builds input text for the benchmarks in two ways: from corpus files on disk, read anew at each
 * call, or generated in memory. The generated SystemVerilog depends on the requested size alone,
 * so runs with equal sizes measure equal input. No state is kept between calls.
 */
#include "corpus_input.h"

#include <vector>

#include "testing/corpus.h"
#include "testing/synthetic.h"

namespace tarvek_bench {

std::string corpus_text() {
  std::string all;
  for (const auto& f : tarvek_testing::corpus_files()) {
    all += tarvek_testing::read(f);
    // Keeps the last line of a file that lacks a final line feed from running into the first line
    // of the next.
    all += '\n';
  }
  return all;
}

std::vector<std::string> corpus_texts() {
  std::vector<std::string> out;
  for (const auto& f : tarvek_testing::corpus_files()) out.push_back(tarvek_testing::read(f));
  return out;
}

std::string synthetic_text(std::size_t bytes) { return tarvek_testing::synthetic_text(bytes); }

std::string synthetic_sv_text(std::size_t bytes) {
  std::string out;
  // The slack holds the overshoot of the last round, which is well under 8192 bytes, so appending
  // doesn't reallocate.
  out.reserve(bytes + 8192);
  // Size is tested only between rounds, so the text never stops inside a construct: 0 bytes gives
  // an empty string, 1 byte a whole round.
  for (int m = 0; out.size() < bytes; ++m) {
    // The suffix keeps package, class, interface and module names distinct across rounds; `beat_t`
    // and `state_t` may repeat because each package scopes its own.
    const std::string n = std::to_string(m);
    out += "// Package " + n + ": shared types and helpers.\n";
    out +=
        "package pkg_" + n + ";\n  typedef struct packed {\n    logic [7:0] tag;\n    logic [31:0] data;\n";
    out += "  } beat_t;\n  typedef enum logic [1:0] {IDLE, BUSY, DONE} state_t;\n";
    out += "  localparam int unsigned DEPTH = 16;\n";
    out += "  function automatic logic [31:0] mix(input logic [31:0] a, input logic [31:0] b);\n";
    out += "    logic [31:0] r;\n    r = a ^ {b[15:0], b[31:16]};\n    for (int i = 0; i < 4; i++) begin\n";
    out += "      r = r + (a >> i);\n    end\n    return r;\n  endfunction\nendpackage : pkg_" + n + "\n\n";
    // `base_sb`, like `fifo` below, is declared nowhere in this text, so it parses but those names
    // stay unresolved.
    out += "class scoreboard_" + n + " #(type T = int) extends base_sb;\n  local T expected[$];\n";
    out += "  rand bit [3:0] weight;\n  constraint c_weight { weight inside {[1:8]}; }\n";
    out += "  function new(string name);\n    super.new(name);\n  endfunction\n";
    out += "  extern virtual task check(input T item);\nendclass\n\n";
    out += "interface bus_if_" + n + " (input logic clk);\n  logic valid, ready;\n  logic [31:0] data;\n";
    out += "  modport source (output valid, output data, input ready);\n";
    out += "  modport sink (input valid, input data, output ready);\nendinterface\n\n";
    // The import stands before the port list because `in_beat` already uses `beat_t`.
    out += "module top_" + n + " import pkg_" + n + "::*; #(parameter int W = 32) (\n";
    out += "  input  logic         clk,\n  input  logic         rst_n,  // active low\n";
    out += "  input  beat_t        in_beat,\n  output logic [W-1:0] out_data\n);\n";
    out += "  state_t state, next_state;\n  logic [W-1:0] acc;\n  /* one lane per bit */\n";
    // Four lanes of 8 bits fill the default `W` of 32: `g` = 3 drives bits 31 to 24.
    out += "  genvar g;\n  for (g = 0; g < 4; g++) begin : lanes\n";
    out += "    assign out_data[g*8 +: 8] = acc[g*8 +: 8] ^ in_beat.tag;\n  end\n";
    out +=
        "  always_comb begin\n    unique case (state)\n      IDLE: next_state = in_beat.tag[0] ? BUSY : "
        "IDLE;\n";
    out += "      BUSY: next_state = DONE;\n      default: next_state = IDLE;\n    endcase\n  end\n";
    out += "  always_ff @(posedge clk or negedge rst_n) begin\n    if (!rst_n) begin\n";
    out += "      state <= IDLE;\n      acc <= '0;\n    end else begin\n      state <= next_state;\n";
    out += "      acc <= mix(acc, in_beat.data);  // fold in\n    end\n  end\n";
    out += "  fifo #(.DEPTH(DEPTH), .W(W)) u_fifo (\n    .clk(clk),\n    .rst_n(rst_n),\n";
    out += "    .din(in_beat.data),\n    .dout()\n  );\nendmodule : top_" + n + "\n\n";
  }
  return out;
}

}  // namespace tarvek_bench
