#pragma once

// A register top as register generators write them: a package of offsets
// and write-permission masks, one register instance per register, an address
// decoder, and long flat chains over every register (the sub-word write check
// is one "|" chain with a term per register), then the write enables and the
// read-back case.

#include <cstddef>
#include <string>

namespace tarvek_testing {

// The register top with `registers` registers.
inline std::string register_top(std::size_t registers) {
  const auto num = [](std::size_t i) { return std::to_string(i); };
  std::string out = "// Register top generated from the register description; do not edit.\n\n";
  out += "package top_reg_pkg;\n  parameter int NumRegs = " + num(registers) + ";\n";
  for (std::size_t i = 0; i < registers; ++i) {
    out += "  parameter logic [13:0] TOP_REG_" + num(i) + "_OFFSET = 14'h" + num(i * 4) + ";\n";
  }
  out += "  parameter logic [3:0] TOP_PERMIT [NumRegs] = '{\n";
  for (std::size_t i = 0; i < registers; ++i) {
    out += "    4'b" + std::string(i % 3 == 0 ? "0001" : "1111") + (i + 1 < registers ? ",\n" : "\n");
  }
  out += "  };\nendpackage\n\n";
  out +=
      "module top_reg_top import top_reg_pkg::*; (\n  input logic clk_i,\n  input logic rst_ni,\n"
      "  input logic reg_we,\n  input logic reg_re,\n  input logic [13:0] reg_addr,\n"
      "  input logic [31:0] reg_wdata,\n  input logic [3:0] reg_be,\n"
      "  output logic [31:0] reg_rdata,\n  output logic reg_error\n);\n\n";
  out += "  logic [NumRegs-1:0] addr_hit;\n  logic addrmiss, wr_err;\n  logic [31:0] reg_rdata_next;\n\n";
  for (std::size_t i = 0; i < registers; ++i) {
    const std::string r = "reg_" + num(i);
    out +=
        "  // R[" + r + "]: V(False)\n  logic " + r + "_qs;\n  logic " + r + "_wd;\n  logic " + r + "_we;\n";
    out +=
        "  prim_subreg #(\n    .DW      (1),\n    .SwAccess(prim_subreg_pkg::SwAccessRW),\n"
        "    .RESVAL  (1'h0)\n  ) u_" +
        r + " (\n    .clk_i   (clk_i),\n    .rst_ni  (rst_ni),\n    .we     (" + r + "_we),\n    .wd     (" +
        r +
        "_wd),\n    .de     (1'b0),\n    .d      ('0),\n    .qe     (),\n    .q      (),\n    .ds     (),\n"
        "    .qs     (" +
        r + "_qs)\n  );\n\n";
  }
  out += "  always_comb begin\n    addr_hit = '0;\n";
  for (std::size_t i = 0; i < registers; ++i) {
    out += "    addr_hit[" + num(i) + "] = (reg_addr == TOP_REG_" + num(i) + "_OFFSET);\n";
  }
  out += "  end\n\n  assign addrmiss = (reg_re || reg_we) ? ~|addr_hit : 1'b0;\n\n";
  out +=
      "  // Check sub-word write is permitted\n  always_comb begin\n    wr_err = (reg_we &\n              (";
  for (std::size_t i = 0; i < registers; ++i) {
    out += (i > 0 ? " |\n               " : "") + std::string("(addr_hit[") + num(i) + "] & (|(TOP_PERMIT[" +
           num(i) + "] & ~reg_be)))";
  }
  out += "));\n  end\n\n  assign reg_error = addrmiss | wr_err;\n\n";
  for (std::size_t i = 0; i < registers; ++i) {
    const std::string r = "reg_" + num(i);
    out += "  assign " + r + "_we = addr_hit[" + num(i) + "] & reg_we & !reg_error;\n";
    out += "  assign " + r + "_wd = reg_wdata[0];\n";
  }
  out += "\n  always_comb begin\n    reg_rdata_next = '0;\n    unique case (1'b1)\n";
  for (std::size_t i = 0; i < registers; ++i) {
    out += "      addr_hit[" + num(i) + "]: begin\n        reg_rdata_next[0] = reg_" + num(i) +
           "_qs;\n      end\n";
  }
  out += "      default: begin\n        reg_rdata_next = '1;\n      end\n    endcase\n  end\n\n";
  out += "  assign reg_rdata = reg_rdata_next;\n\nendmodule\n";
  return out;
}

}  // namespace tarvek_testing
