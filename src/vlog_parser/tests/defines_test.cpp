/*
 * Checks how macro definitions and removals are gathered from a token list, and the text helpers
 * around that. The text is first split by tokenize, then collect_defines turns the tokens into
 * records in source order, and the tests compare the records directly or as one line built by
 * describe. Whether a definition is disputed is found when the source text is passed along as a
 * second argument.
 */
#include "vlog_parser/lexer/defines.h"

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::defines {
namespace defines_test {

// "name(params) = body" or "undef name" per record, joined by " | ".
std::string describe(std::string_view text) {
  auto tokens = lexer::tokenize(text);
  // A text that does not lex gives an "error" string instead of records, so it shows as an
  // ordinary mismatch in the table.
  if (!tokens.ok()) return "error " + tokens.error().display();
  std::string out;
  for (const Define& d : collect_defines(tokens->tokens())) {
    if (!out.empty()) out += " | ";
    if (d.undef) {
      // A removal should have neither body nor parameters. If one does, " ?" is added, which no
      // expected text contains, so the row fails.
      out += "undef " + d.name + (d.body.empty() && !d.params ? "" : " ?");
      continue;
    }
    out += d.name;
    // Parameters are optional as a whole: "G()" has an empty list and prints its parentheses,
    // while a macro without a list prints none.
    if (d.params) {
      out += "(";
      // The brackets make empty names and stray blanks visible: "H(a,)" prints as "H([a],[])". The
      // inner parentheses are needed, as without them two character pointers would be added.
      for (std::size_t i = 0; i < d.params->size(); ++i) out += (i ? "," : "") + ("[" + (*d.params)[i] + "]");
      out += ")";
    }
    out += " = [" + d.body + "]";
  }
  return out;
}

// A parenthesis opens a parameter list only when it touches the name, so "F (x) (x)" has the body
// "(x) (x)". Commas inside strings or nested parentheses do not split parameters, and an unclosed
// list is taken as body text. Definitions in both branches of an `ifdef are recorded.
TEST(CollectDefines, SplitsNameParametersAndBody) {
  struct Case {
    std::string text, expected;
  };
  // Joining drops the backslash and the line end but keeps the blanks around them: "one \"
  // followed by "  two" gives "one   two" with three blanks. A lone carriage return counts as a
  // line end.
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
      {"`undef /* c */ WIDTH", "undef WIDTH"},
      {"`define /* c */ WIDTH 8", "WIDTH = [8]"},
      {"`define /* c */ \\\n MAX(a) a", "MAX([a]) = [a]"},
      {"`define // c\nWIDTH 8", ""},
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
  // The removal starts at 3, after "x;" and the line feed, and ends at 16, before the next line
  // feed; the name is 11..16.
  const std::string text = "x;\n`undef  WIDTH\n";
  auto tokens = lexer::tokenize(text);
  ASSERT_TRUE(tokens.ok());
  const DefineTable table = collect_defines(tokens->tokens());
  // ASSERT, because the lines below index the first record.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_TRUE(table[0].undef);
  EXPECT_EQ(text.substr(table[0].name_range.start, table[0].name_range.end - table[0].name_range.start),
            "WIDTH");
  EXPECT_EQ(table[0].range.start, 3u);
  EXPECT_EQ(table[0].range.end, 16u);
}

TEST(DefineHelpers, WordsAndContinuations) {
  // The word runs to the first character that cannot belong to it, so "define_x" is not mistaken
  // for "define".
  EXPECT_EQ(directive_word("`define_x(1)"), "define_x");
  EXPECT_EQ(directive_word("define"), "define");
  EXPECT_EQ(directive_word("``x"), "");
  // Blanks between the backslash and the line end go too, but a backslash within a line stays.
  EXPECT_EQ(join_continuations("a \\  \r\n b\\x"), "a  b\\x");
  EXPECT_EQ(join_continuations("a \\ \rb \\\r"), "a b ");
  // Continuations are joined first and the ends trimmed; the default value remains part of the
  // parameter.
  EXPECT_EQ(normalize_param(" \\\n b = 1 "), "b = 1");
}

// What a definition pastes holds none of its comments: the body keeps them,
// its code has them as blanks, and a "//" comment ends at the continuation
// of its line, so the lines after it stay code.
TEST(CollectDefines, CodeLeavesCommentsOut) {
  struct Case {
    std::string text, body, code;
  };
  const Case cases[] = {
      {"`define CHK(__name, __prop) \\\n// `__prop` is sampled on the clock edge \\\n"
       "__name: assert property (@(posedge clk_i) (__prop));\n",
       "// `__prop` is sampled on the clock edge __name: assert property (@(posedge clk_i) (__prop));",
       "                                         __name: assert property (@(posedge clk_i) (__prop));"},
      {"`define A(x) x /* `y */ + 1\n", "x /* `y */ + 1", "x          + 1"},
      {"`define B \\\n  a /* `c \\\n d */ `e // `f\n", "a /* `c  d */ `e // `f", "a             `e      "},
      {"`define C \\\r  // `d \\\r  q\r", "// `d   q", "        q"},
      {"`define D \\\n  $display(\"//`no\"); \\\n  \\a//b c\n", "$display(\"//`no\");   \\a//b c",
       "$display(\"//`no\");   \\a//b c"},
      {"`define E 1\n", "1", "1"},
  };
  for (const Case& c : cases) {
    auto tokens = lexer::tokenize(c.text);
    ASSERT_TRUE(tokens.ok()) << c.text;
    const DefineTable table = collect_defines(tokens->tokens());
    ASSERT_EQ(table.size(), 1u) << c.text;
    EXPECT_EQ(table[0].body, c.body) << c.text;
    EXPECT_EQ(table[0].code(), c.code) << c.text;
  }
}

// A record tells whether tools read its definition differently, as the one
// reading of macro text finds it: a line comment ending in a backslash with
// more below, or a directive between the quotes it writes. Each row lists
// the names of the disputed records.
TEST(CollectDefines, KeepsWhetherToolsReadADefinitionDifferently) {
  struct Case {
    std::string text, disputed;
  };
  // Blanks after the backslash do not matter. Of the two `ifdef rows, the one between `" quotes is
  // disputed and the one in an ordinary string is not.
  const Case cases[] = {
      {"`define B1 11 // ends in a backslash \\\n`define B2 12\n", "B1"},
      {"`define B1 11 // ends in a backslash \\\r\n`define B2 12\r\n", "B1"},
      {"`define B1(a) a // c \\  \nx\n", "B1"},
      {"`define M \\\n  1 + \\\n  2 // c \\\n`define N 3\n", "M"},
      {"`define Q $display(`\"`ifdef X`\");\n", "Q"},
      // Nothing below, a blank line below, or no backslash: read alike.
      {"`define B1 11 // c \\", ""},
      {"`define B1 11 // c \\\n\n`define B2 2\n", ""},
      {"`define B1 11 // c\n`define B2 2 \\\n  + 1\n", ""},
      {"`define S $display(\"`ifdef X\");\n", ""},
      {"`undef B1 // c \\\nx\n", ""},
  };
  for (const Case& c : cases) {
    auto tokens = lexer::tokenize(c.text);
    ASSERT_TRUE(tokens.ok()) << c.text;
    std::string names;
    for (const Define& d : collect_defines(tokens->tokens(), c.text)) {
      if (d.disputed) names += (names.empty() ? "" : " ") + d.name;
    }
    EXPECT_EQ(names, c.disputed) << "input: " << c.text;
    // Without the source text the flag stays false for the same inputs, so callers that need it
    // must pass the text.
    for (const Define& d : collect_defines(tokens->tokens())) EXPECT_FALSE(d.disputed) << c.text;
  }
}

TEST(DefineHelpers, BlankCommentsKeepsLengthLinesAndContinuations) {
  EXPECT_EQ(blank_comments("`M(a, // `x\n b /* `y */)"), "`M(a,      \n b         )");
  // The backslash and line end survive and end the line comment, so b remains code.
  EXPECT_EQ(blank_comments("a // c \\\n b"), "a      \\\n b");
  // A block comment goes on past the continuation, so its second line is blanked as well.
  EXPECT_EQ(blank_comments("a /* c \\\n d */ b"), "a      \\\n      b");
  EXPECT_EQ(blank_comments("a // c\rb"), "a     \rb");
  // An ordinary string protects "//", but after `" it starts a comment that also swallows the
  // closing quote.
  EXPECT_EQ(blank_comments("\"//\" `\"//`\""), "\"//\" `\"    ");
  // An unclosed comment is blanked to the end of the text.
  EXPECT_EQ(blank_comments("a /* open"), "a        ");
}

}  // namespace defines_test
}  // namespace vlog_parser::defines
