#pragma once

// Synthetic Verilog for tests and benchmarks: plausible RTL of any size, and
// a workspace of many such files, each with names of its own.

#include <cstddef>
#include <string>
#include <vector>

namespace tarvek_testing {

// About `bytes` bytes of plausible RTL: modules with ports, declarations,
// always blocks, comments, numbers and directives.
inline std::string synthetic_text(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 4096);
  for (int m = 0; out.size() < bytes; ++m) {
    const std::string n = std::to_string(m);
    out += "`timescale 1ns / 1ps\n`define WIDTH_" + n + " 32\n\n";
    out += "// Module " + n + ": a registered adder with a small state machine.\n";
    out += "module adder_" + n + " #(parameter int W = `WIDTH_" + n + ") (\n";
    out += "  input  logic         clk,    // clock\n  input  logic         rst_n,\n";
    out += "  input  logic [W-1:0] a, b,\n  output logic [W:0]   sum\n);\n";
    out +=
        "  /* state encoding */\n  typedef enum logic [1:0] {IDLE = 2'b00, RUN = 2'b01, DONE = 2'b10} "
        "state_t;\n";
    out += "  state_t state;\n  reg [7:0] count = 8'hFF;\n\n";
    out += "  always_ff @(posedge clk or negedge rst_n) begin\n    if (!rst_n) begin\n";
    out += "      sum <= '0;\n      state <= IDLE;\n    end else begin\n";
    out += "      sum <= {1'b0, a} + {1'b0, b};  // widen before adding\n";
    out += "      count <= count - 1;\n      $display(\"sum=%0d\", sum);\n    end\n  end\nendmodule\n\n";
  }
  return out;
}

// `text` with every `from` replaced by `to`.
inline std::string synthetic_replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct SyntheticFile {
  std::string path;
  std::string text;
};

// `count` files "src/dir<k / 100>/unit<k>.sv" of about `bytes_each` bytes of
// synthetic_text each, every module and macro name unique to its file.
inline std::vector<SyntheticFile> synthetic_workspace(std::size_t count, std::size_t bytes_each) {
  const std::string base = synthetic_text(bytes_each);
  std::vector<SyntheticFile> files;
  files.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::string tag = "u" + std::to_string(k) + "_";
    std::string text = synthetic_replace_all(base, "adder_", "adder_" + tag);
    text = synthetic_replace_all(std::move(text), "WIDTH_", "WIDTH_" + tag);
    files.push_back(
        {"src/dir" + std::to_string(k / 100) + "/unit" + std::to_string(k) + ".sv", std::move(text)});
  }
  return files;
}

}  // namespace tarvek_testing
