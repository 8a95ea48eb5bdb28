#include "vlog_parser/lexer/defines.h"

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::defines {
namespace defines_test {

// "name(params) = body" or "undef name" per record, joined by " | ".
std::string describe(std::string_view text) {
  auto tokens = lexer::tokenize(text);
  if (!tokens.ok()) return "error " + tokens.error().display();
  std::string out;
  for (const Define& d : collect_defines(tokens->tokens())) {
    if (!out.empty()) out += " | ";
    if (d.undef) {
      out += "undef " + d.name + (d.body.empty() && !d.params ? "" : " ?");
      continue;
    }
    out += d.name;
    if (d.params) {
      out += "(";
      for (std::size_t i = 0; i < d.params->size(); ++i) out += (i ? "," : "") + ("[" + (*d.params)[i] + "]");
      out += ")";
    }
    out += " = [" + d.body + "]";
  }
  return out;
}

TEST(CollectDefines, SplitsNameParametersAndBody) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"`define WIDTH 8", "WIDTH = [8]"},
      {"`define MAX(a, b) ((a) > (b) ? (a) : (b))", "MAX([a],[b]) = [((a) > (b) ? (a) : (b))]"},
      {"`define F (x) (x)", "F = [(x) (x)]"},
      {"`define G() 1", "G() = [1]"},
      {"`define H(a,) 1", "H([a],[]) = [1]"},
      {"`define S(a, b = \"x,y\") a", "S([a],[b = \"x,y\"]) = [a]"},
      {"`define N(a, f(b, c)) a", "N([a],[f(b, c)]) = [a]"},
      {"`define L \\\n  one \\\n  two // c\nx", "L = [one   two // c]"},
      {"`define P(a, \\\n b) a+b", "P([a],[b]) = [a+b]"},
      {"`define\n`undef", ""},
      {"`undef WIDTH", "undef WIDTH"},
      {"`ifdef A\n`define X 1\n`else\n`define X 2\n`endif", "X = [1] | X = [2]"},
      {"`define U(a, b a b", "U = [(a, b a b]"},
      {"`define 2X y", "2X = [y]"},
      {"`define \\esc y", ""},
      {"`include \"a.vh\"\n`timescale 1ns/1ps", ""},
      {"`define BAR(a) a /* c */ + 1\nx", "BAR([a]) = [a /* c */ + 1]"},
      {"`define BAR(a) a /* c */\nx", "BAR([a]) = [a]"},
      {"`define L \\\r  one \\\r  two\rx", "L = [one   two]"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << "input: " << c.text;
}

TEST(CollectDefines, RangesPointIntoTheText) {
  const std::string text = "x;\n`undef  WIDTH\n";
  auto tokens = lexer::tokenize(text);
  ASSERT_TRUE(tokens.ok());
  const DefineTable table = collect_defines(tokens->tokens());
  ASSERT_EQ(table.size(), 1u);
  EXPECT_TRUE(table[0].undef);
  EXPECT_EQ(text.substr(table[0].name_range.start, table[0].name_range.end - table[0].name_range.start),
            "WIDTH");
  EXPECT_EQ(table[0].range.start, 3u);
  EXPECT_EQ(table[0].range.end, 16u);
}

TEST(DefineHelpers, WordsAndContinuations) {
  EXPECT_EQ(directive_word("`define_x(1)"), "define_x");
  EXPECT_EQ(directive_word("define"), "define");
  EXPECT_EQ(directive_word("``x"), "");
  EXPECT_EQ(join_continuations("a \\  \r\n b\\x"), "a  b\\x");
  EXPECT_EQ(join_continuations("a \\ \rb \\\r"), "a b ");
  EXPECT_EQ(normalize_param(" \\\n b = 1 "), "b = 1");
}

}  // namespace defines_test
}  // namespace vlog_parser::defines
