#pragma once

// Generated code with very long flat constructs: operator chains of one
// precedence level, as register tops generated from a register description
// have, and generate `if ... else if ...` ladders. Each is valid code of any
// length; every walk over it must stay linear and shallow. Procedural
// `if ... else if ...` ladders, as generated address decoders have, too.
// And long chains of links between texts: macros each invoking the one
// before, packages each exporting the one before.

#include <cstddef>
#include <string>
#include <vector>

namespace tarvek_testing {

struct LongSource {
  std::string name;
  std::string text;
};

// `a0 <op> a1 <op> ... a<terms-1>`, eight terms a line.
inline std::string flat_chain(std::size_t terms, const std::string& op) {
  std::string out;
  out.reserve(terms * 12);
  for (std::size_t i = 0; i < terms; ++i) {
    if (i > 0) out += (i % 8 == 0 ? "\n    " : " ") + op + " ";
    out += "a" + std::to_string(i % 1000);
  }
  return out;
}

// The lines of an else-if ladder of `branches` branches at `indent`: branch i
// tests `sel == i` and does `action` with the value i, a final else does it
// with '0.
inline std::string ladder_lines(std::size_t branches, const std::string& indent, const std::string& sel,
                                const std::string& action) {
  std::string out;
  for (std::size_t i = 0; i < branches; ++i) {
    out += indent + (i == 0 ? "if (" : "else if (") + sel + " == " + std::to_string(i) + ") " + action +
           "16'd" + std::to_string(i % 65536) + ";\n";
  }
  return out + indent + "else " + action + "'0;\n";
}

// A module `top` with one generate ladder of `branches` branches, each a single
// continuous assignment, and a final else.
inline std::string generate_ladder(std::size_t branches) {
  return "module top #(parameter int SEL = 0) (output logic [15:0] y);\n" +
         ladder_lines(branches, "  ", "SEL", "assign y = ") + "endmodule\n";
}

// A module `top` with one always_comb block whose body is an else-if ladder
// of `branches` branches, each a single blocking assignment, and a final else.
inline std::string procedural_ladder(std::size_t branches) {
  return "module top (input logic [31:0] sel, output logic [15:0] y);\n  always_comb\n" +
         ladder_lines(branches, "    ", "sel", "y = ") + "endmodule\n";
}

// The long flat constructs, each `terms` long, in one module `top` each: a chain
// on the right of a continuous assignment, one in a procedural assignment,
// one in the compact form between square brackets, a chain mixing two
// levels, a conditional in parentheses in every other link, and a generate
// ladder and a procedural ladder of a fifth as many branches each.
inline std::vector<LongSource> long_sources(std::size_t terms) {
  const std::string head = "module top (input logic [999:0] a, output logic y, output logic [3:0] z);\n";
  std::string decls;
  for (int i = 0; i < 1000; ++i)
    decls += "  wire a" + std::to_string(i) + " = a[" + std::to_string(i) + "];\n";
  const std::string start = head + decls;
  return {
      {"assign_or", start + "  assign y = " + flat_chain(terms, "|") + ";\nendmodule\n"},
      {"always_and",
       start + "  always_comb begin\n    y = " + flat_chain(terms, "&&") + ";\n  end\nendmodule\n"},
      {"index_sum", start + "  assign z = a[" + flat_chain(terms, "+") + "];\nendmodule\n"},
      {"two_levels", start + "  assign y = " + flat_chain(terms, "| a1 &") + ";\nendmodule\n"},
      {"conditions", start + "  assign y = " + flat_chain(terms, "^ (a2 ? a3 : a4) ^") + ";\nendmodule\n"},
      {"generate_ladder", generate_ladder(terms / 5)},
      {"procedural_ladder", procedural_ladder(terms / 5)},
  };
}

// `define C0 <first>`, then `define C<i> `C<i-1>` up to C<links-1>, a line
// each: every macro of the chain invokes the one before it.
inline std::string macro_chain(std::size_t links, const std::string& first) {
  std::string out = "`define C0 " + first + "\n";
  out.reserve(links * 24);
  for (std::size_t i = 1; i < links; ++i)
    out += "`define C" + std::to_string(i) + " `C" + std::to_string(i - 1) + "\n";
  return out;
}

// The package `p<i>`: p0 declares `localparam int X0 = 1;`, every later one
// imports the one before and exports all it imports.
inline std::string export_link(std::size_t i) {
  if (i == 0) return "package p0;\n  localparam int X0 = 1;\nendpackage\n";
  const std::string n = std::to_string(i);
  return "package p" + n + ";\n  import p" + std::to_string(i - 1) + "::*;\n  export *::*;\nendpackage\n";
}

}  // namespace tarvek_testing
