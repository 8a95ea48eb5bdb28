#include "vlog_refactor/scope/defining_macros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"

namespace vlog_refactor::scope {
namespace defining_macros_test {

// What invoking each macro of a text writes, one macro a line, sorted:
// `NAME: +A -B` for the defines and undefs it names, `NAME: *` for anything.
std::string writes_of(const std::string& text) {
  const auto lexed = vlog_parser::lexer::tokenize(text);
  const vlog_parser::defines::DefineTable table = vlog_parser::defines::collect_defines(lexed->tokens());
  std::vector<const vlog_parser::defines::Define*> definitions;
  for (const auto& d : table) definitions.push_back(&d);
  std::vector<std::string> lines;
  for (const auto& [name, w] : writers_among(definitions)) {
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
  };
  for (const Case& c : cases) EXPECT_EQ(writes_of(c.text), c.expected) << c.text;
}

}  // namespace defining_macros_test
}  // namespace vlog_refactor::scope
