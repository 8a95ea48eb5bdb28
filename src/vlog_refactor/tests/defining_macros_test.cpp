#include "vlog_refactor/scope/defining_macros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {
namespace defining_macros_test {

// What invoking each macro of a text writes, one macro a line, sorted:
// `NAME: +A -B` for the defines and undefs it names, `NAME: *` for anything.
std::string writes_of(const std::string& text) {
  const std::vector<Source> sources = {{"t.sv", text}};
  const std::vector<FileText> texts = file_texts(sources);
  Scope scope = Scope::build(Project{texts});
  JoinedMacros joined(scope, JoinedMacros::Counted::Every);
  const std::span<const vlog_parser::defines::Define* const> definitions = scope.macros().all();
  std::vector<std::string> lines;
  for (const auto& [name, w] : writers_among(definitions, joined)) {
    std::string line = name + ":";
    if (w.anything) line += " *";
    for (const Directive& d : w.directives)
      line += (d.kind == Directive::Kind::Define ? " +" : " -") + d.name;
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(DefiningMacros, WhatEachInvocationWrites) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"`define DEF_WIDE `define WIDE\n", "DEF_WIDE: +WIDE\n"},
      {"`define W `define WIDE 8\n`define N 3\n", "W: +WIDE\n"},
      {"`define U `undef A `define B 1\n", "U: -A +B\n"},
      {"`define D `define WIDE\n`define S(x) x `D\n", "D: +WIDE\nS: +WIDE\n"},
      // Names it cannot tell: a parameter's, a pasted one, a conditional.
      {"`define DEF(n) `define n\n", "DEF: *\n"},
      {"`define DEF(n) `define W_``n\n", "DEF: *\n"},
      {"`define DEF `ifdef A `define B `endif\n", "DEF: *\n"},
      {"`define DEF `undefineall\n", "DEF: *\n"},
      // A macro defined to write directives in turn.
      {"`define DEF `define INNER `undef X\n", "DEF: *\n"},
      // Two definitions that disagree, and a cycle.
      {"`define D `define WIDE\n`define D 1\n", "D: *\n"},
      {"`define A `define X `B\n`define B `A `undef Y\n", "A: +X\nB: +X -Y\n"},
      {"`define A `undef X `B\n`define B `A\n", "A: *\nB: *\n"},
      {"`define PLAIN a``b\n`define CALL `PLAIN\n", ""},
      // What a string literal holds is text; the quotes a definition writes
      // are not a string.
      {"`define MSG initial $display(\"`define X\");\n", ""},
      {"`define MSG $display(\"`undef X\"); `undef Y\n", "MSG: -Y\n"},
      {"`define MSG $display(\"`include \\\"a.svh\\\"\"); `undef Y\n", "MSG: -Y\n"},
      // A directive between the quotes a definition writes is one compilers
      // read differently (one prints it, another runs it): anything, and so
      // for a macro that invokes it.
      {"`define MSG $display(`\"pre `define X`\");\n", "MSG: *\n"},
      {"`define MSG $display(`\"pre `undef X`\"); `undef Y\n`define CALL `MSG\n", "CALL: *\nMSG: *\n"},
      {"`define MSG(m) $display(`\"m`\"); `undef Y\n", "MSG: -Y\n"},
      // A conditional beside a writer it invokes: anything, as it is read on.
      {"`define W `undef A\n`define C `ifdef B `W `endif\n", "C: *\nW: -A\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(writes_of(c.text), c.expected) << c.text;
}

// A macro name built by pasting invokes the names its pieces join into with
// the words the invocations hand: it writes what they all write, and may
// write anything where they differ or a word cannot be bounded.
TEST(DefiningMacros, WhatAPastedNameWrites) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string def_x = "`define DEF_X `define X\n";
  const std::vector<Case> cases = {
      {def_x + "`define CALL(K) `DEF_``K\n`CALL(X)\n", "CALL: +X\nDEF_X: +X\n"},
      {def_x + "`define CALL(K=X) `DEF_``K\n`CALL()\n", "CALL: +X\nDEF_X: +X\n"},
      {"`define UN_X `undef X\n`define CALL(K) `UN_``K\n`CALL(X)\n", "CALL: -X\nUN_X: -X\n"},
      // The arguments on the next line, after a comment, or handed through
      // an alias whose code ends in the invocation.
      {def_x + "`define CALL(K) `DEF_``K\n`CALL\n  (X)\n", "CALL: +X\nDEF_X: +X\n"},
      {def_x + "`define CALL(K) `DEF_``K\n`CALL /* k */ // k\n(X)\n", "CALL: +X\nDEF_X: +X\n"},
      {def_x + "`define CALL(K) `DEF_``K\n`define DC `CALL\n`DC(X)\n", "CALL: +X\nDC: +X\nDEF_X: +X\n"},
      {def_x + "`define CALL(K) `DEF_``K\n`define HAND(W) `CALL(W)\n`HAND(X)\n",
       "CALL: +X\nDEF_X: +X\nHAND: +X\n"},
      // Words that join names writing differently, or that no definition
      // holds, or that cannot be bounded.
      {def_x + "`define DEF_Y `define Y\n`define CALL(K) `DEF_``K\n`CALL(X)\n`CALL(Y)\n",
       "CALL: *\nDEF_X: +X\nDEF_Y: +Y\n"},
      {def_x + "`define CALL(K) `DEF_``K\n`CALL(X)\n`CALL(Z)\n", "CALL: *\nDEF_X: +X\n"},
      {def_x + "`define CALL(K) `DEF_``K\n`CALL(X)\n`CALL(`W)\n", "CALL: *\nDEF_X: +X\n"},
      {def_x + "`define CALL(K) `DEF_``K\n`define DC(A) `CALL\n`DC(1)(X)\n", "CALL: *\nDC: *\nDEF_X: +X\n"},
      // A parameter invoked as the whole name invokes what it takes: its
      // default, what invocations hand it; no macro of its own name.
      {"`define K 1'b0\n" + def_x + "`define CALL(K) `K\n`CALL(DEF_X)\n", "CALL: +X\nDEF_X: +X\n"},
      {def_x + "`define CALL(K=DEF_X) `K\n`CALL()\n", "CALL: +X\nDEF_X: +X\n"},
      {def_x + "`define K `undef X\n`define CALL(K) `K\n`CALL(DEF_X)\n", "CALL: +X\nDEF_X: +X\nK: -X\n"},
      {def_x + "`define CALL(K) `K\n`CALL(DEF_X)\n`CALL(Z)\n", "CALL: *\nDEF_X: +X\n"},
      // A pasted name that joins no writer writes nothing.
      {def_x + "`define M_a 1\n`define CALL(K) `M_``K\n`CALL(a)\n", "DEF_X: +X\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(writes_of(c.text), c.expected) << c.text;
}

}  // namespace defining_macros_test
}  // namespace vlog_refactor::scope
