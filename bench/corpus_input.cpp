#include "corpus_input.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarvek_bench {

std::string corpus_text() {
  const char* dir = std::getenv("TARVEK_CORPUS_DIR");
  if (dir == nullptr) return {};
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext == ".v" || ext == ".sv" || ext == ".vh" || ext == ".svh") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    all += buffer.str();
    all += '\n';
  }
  return all;
}

std::string synthetic_text(std::size_t bytes) {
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

}  // namespace tarvek_bench
