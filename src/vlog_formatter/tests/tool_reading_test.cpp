// Formatting keeps what tools that end lines at "\n" alone read as one
// comment or directive line: a lone "\r" inside one stays a lone "\r", and a
// "\n" that ends one stays a "\n", whatever line end most lines have.

#include "vlog_formatter/tool_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "testing/corpus.h"
#include "vlog_formatter/format.h"
#include "vlog_formatter/internal/verify.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_formatter::tool_reading {
namespace tool_reading_test {

std::vector<std::string> texts(std::string_view text) {
  std::vector<std::string> out;
  for (const Stretch& s : stretches(text)) out.emplace_back(text.substr(s.start, s.end - s.start));
  return out;
}

TEST(ToolReading, StretchesRunToALineFeed) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"// a\r// b\nx;", {"// a\r// b"}},
      {"x = \"// \\\" //\"; // c\r\n", {"// c\r"}},
      {"/* // */ `define A 1 \\\r\n  2\ny;", {"`define A 1 \\\r\n  2"}},
      // An escaped identifier may hold "//"; a macro use is no directive.
      {"\\a//b c; `A(x) `ifdef B\r c;\n", {"`ifdef B\r c;"}},
      {"x;\r`timescale 1ns/1ps\r// t", {"`timescale 1ns/1ps\r// t"}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(texts(text), want) << text;
}

TEST(ToolReading, FirstDifference) {
  const std::tuple<std::string, std::string, std::optional<std::size_t>> cases[] = {
      {"// a\r// b\n", "  // a\r    // b  \n", std::nullopt},
      {"// a\r// b\n", "// a\n// b\n", 0},
      {"// a\r\nx;\r", "// a\rx;\r", 0},
      {"a; // x\n", "a; // x\n// y\n", 1},
      {"`define A 1\r\n", "`define A 1\rb;\n", 0},
      // The blanks between a directive's backslash and its line end count; a "\r" before "\n" is that line
      // end.
      {"`define A \\  \n  1\n", "`define A \\\n  1\n", 0},
      {"`define A \\\r\r\n  1\r\r\n", "`define A \\\r\n  1\r\n", 0},
      {"`define A \\\r\n  1\n", "`define A \\\n    1\n", std::nullopt},
      {"// a \\  \n", "// a \\\n", std::nullopt},
      // A backslash at the text's end, or before its last line end, goes on into nothing.
      {"`undef A\\", "`undef A\\\n", std::nullopt},
      {"`undef A\\", "`undef A\\\r", std::nullopt},
      {"`undef A\\ \r\n", "`undef A\\", std::nullopt},
      {"`undef A\\\nx;", "`undef A\\\n", 0},
  };
  for (const auto& [a, b, want] : cases) EXPECT_EQ(first_difference(a, b), want) << a;
}

// Formatting adds a line end after the text's last line: after a directive
// ending in a backslash, that continues it into nothing.
TEST(ToolReading, FormattingEndsADirectiveThatEndsTheTextInABackslash) {
  for (const std::string text : {"\r`undef A\\", "\r\n`undef A\\", "\r`undef\\", "wire x;\r`define B 1 \\"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto whole = format::format_file(text, format::Options{80, 2});
    ASSERT_TRUE(whole.ok()) << whole.error().display();
    EXPECT_EQ(first_difference(without_lone_crs(text), without_lone_crs(whole.value())), std::nullopt);
  }
}

// A lone "\r" is no character at all to verilator and yosys.
TEST(ToolReading, ALoneCarriageReturnIsNoCharacter) {
  EXPECT_EQ(without_lone_crs("a\rb\r\nc\r\r\nd\r"), "ab\r\nc\r\nd");
  const std::tuple<std::string, std::string, bool> touching[] = {
      {"`M", "endmodule", true}, {"end", "else", true}, {"logic", "w;", true},      {"x <", "= y", true},
      {"x /", "* c */", true},   {"\\e", "x", true},    {"a;", "endmodule", false}, {"a", "(b)", false},
      {"x ", "y", false},        {"x", "\ny", false},   {"", "y", false},           {"x", "", false},
  };
  for (const auto& [before, after, joined] : touching) EXPECT_EQ(joins(before, after), joined) << before;
  const std::tuple<std::string, std::string, bool> read[] = {
      {"logic\rw;", "logic\nw;", false},
      {"`M\rendmodule", "`M\r\nendmodule", false},
      {"a;\rb;", "a;\n  b;", true},
      {"// c\rx;\n", "// c\nx;\n", false},    // the comment takes in "x;"
      {"/* a\r  b */", "/* a\n b */", true},  // white space in a comment aside
      {"a;\n", "a;\n", true},
  };
  for (const auto& [text, other, same] : read) EXPECT_EQ(same_tokens(text, other), same) << text;
}

// The check every answer passes names the first line that tools would read otherwise.
TEST(ToolReading, VerificationRefusesAnotherReading) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"wire w;\n  // note\r  // verilator lint_off WIDTH\n",
       "wire w;\n// note\n// verilator lint_off WIDTH\n", "comment \"// note\" at 2:3 of the input"},
      {"module m;\r  // note\r\nendmodule\r", "module m;\r  // note\rendmodule\r",
       "comment \"// note\" at 2:3 of the input"},
      {"wire w;\r\n", "wire w; // x\r\n", "comment \"// x\" at 1:9 of the output"},
  };
  for (const auto& [input, output, named] : cases) {
    auto got = verify::verify_tool_reading(input, output);
    ASSERT_FALSE(got.ok()) << input;
    const std::string message = got.error().display();
    EXPECT_TRUE(message.starts_with("verification failed: laid out, the ")) << message;
    EXPECT_NE(message.find(named), std::string::npos) << message;
  }
  EXPECT_TRUE(verify::verify_tool_reading("// a\r// b\n", "// a\r  // b\n").ok());
}

struct LineEndCase {
  const char* name;
  std::string input;
  std::string expected;
};

// 1-based editor line of the first "assign" or "wire" in `text`.
std::uint32_t item_line(std::string_view text) {
  const std::size_t at = std::min(text.find("assign"), text.find("wire"));
  const std::vector<std::uint32_t> starts = vlog_parser::line_ends::editor_line_starts(text);
  return static_cast<std::uint32_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
}

// Each row is laid out whole, on every line, and on the line of its first
// "assign" or "wire" alone, which is the only one not formatted already.
TEST(ToolReading, FormattingKeepsWhatToolsReadAsOneLine) {
  const std::string header = "module m (input logic [7:0] a, output logic [3:0] b);\n";
  const LineEndCase cases[] = {
      {"a lone carriage return between two comments",
       header + "  // note\r  // verilator lint_off WIDTH\n  assign b = a;\nendmodule\n",
       header + "  // note\r  // verilator lint_off WIDTH\n  assign b = a;\nendmodule\n"},
      {"before a translate_off",
       header +
           "  // note\r  // synopsys translate_off\n  assign   b=a;\n  // synopsys translate_on\nendmodule\n",
       header + "  // note\r  // synopsys translate_off\n  assign b = a;\n  // synopsys "
                "translate_on\nendmodule\n"},
      {"before a pragma", header + "  // note\r  // pragma translate_off\n  assign   b=a;\nendmodule\n",
       header + "  // note\r  // pragma translate_off\n  assign b = a;\nendmodule\n"},
      {"before a coverage switch", header + "  // note\r    //VCS coverage off\n  assign   b=a;\nendmodule\n",
       header + "  // note\r  //VCS coverage off\n  assign b = a;\nendmodule\n"},
      {"carriage-return line feeds most",
       "module m (input a);\r\n  // note\r  // synopsys translate_off\r\n  wire   w;\r\n  // synopsys "
       "translate_on\r\nendmodule\r\n",
       "module m (input a);\r\n  // note\r  // synopsys translate_off\r\n  wire w;\r\n  // synopsys "
       "translate_on\r\nendmodule\r\n"},
      {"lone carriage returns most, a comment ended by a carriage-return line feed",
       "module m (input a);\r  // note\r\nendmodule\r", "module m (input a);\r  // note\r\nendmodule\r"},
      {"lone carriage returns most, a comment ended by a line feed",
       "module m (input a);\r  wire   w; // note\nendmodule\r",
       "module m (input a);\r  wire w; // note\nendmodule\r"},
      {"lone carriage returns most, a define ended by a line feed",
       "`define W 8\nmodule m (input a);\r  wire   [`W-1:0] w;\rendmodule\r",
       "`define W 8\nmodule m (input a);\r  wire [`W-1:0] w;\rendmodule\r"},
      {"lone carriage returns most, a define continued and ended by line feeds",
       "`define W \\\n  8\nmodule m (input a);\r  wire   [`W-1:0] w;\rendmodule\r",
       "`define W \\\n  8\nmodule m (input a);\r  wire [`W-1:0] w;\rendmodule\r"},
      {"lone carriage returns most, an ifdef ended by a line feed",
       "module m (input a);\r  `ifdef SIM\n  wire   w;\r  `endif\rendmodule\r",
       "module m (input a);\r  `ifdef SIM\n  wire w;\r  `endif\rendmodule\r"},
  };
  const format::Options options{80, 2};
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto whole = format::format_file(c.input, options);
    ASSERT_TRUE(whole.ok()) << whole.error().display();
    EXPECT_EQ(whole.value(), c.expected);
    const std::uint32_t lines =
        static_cast<std::uint32_t>(vlog_parser::line_ends::editor_line_starts(c.input).size());
    const std::uint32_t line = item_line(c.input);
    for (const format::LineRange& range : {format::LineRange{1, lines}, format::LineRange{line, line}}) {
      auto ranged = format::format_lines(c.input, options, std::span(&range, 1));
      ASSERT_TRUE(ranged.ok()) << ranged.error().display();
      EXPECT_EQ(ranged.value(), c.expected) << range.first << "-" << range.second;
    }
  }
}

// A text kept byte for byte under tests/fixtures/format/continuations.
std::string continuation_fixture(const char* name) {
  return tarvek_testing::read(std::filesystem::path(TARVEK_FIXTURES_DIR) / "format" / "continuations" / name);
}

// The exact texts of two reports, then variants. A backslash with blanks
// (a "\r" too) between it and the line end at the end of a directive line
// continues the directive for some tools and not for others: iverilog reads
// "\\\r\r\n" as the end of the define and "\\\r\n" as its continuation,
// verilator ends it at "\\  \n" where iverilog and this lexer go on. Whole-file
// and range formatting keep those bytes as written or refuse: the layout
// drops blanks at a line's end, but a "\r" before a "\r\n" ends a line of
// its own, which it keeps.
TEST(ToolReading, FormattingKeepsTheBlanksBetweenABackslashAndItsLineEnd) {
  const struct {
    const char* name;
    std::string text;
    std::string continuation;  // from the backslash to its line feed
    bool whole_refused;
  } cases[] = {
      {"a define continued by a backslash, CR, CRLF", continuation_fixture("define_ended_by_cr_crlf.sv"),
       "\\\r\r\n", false},
      {"a define ended by a backslash and two blanks", continuation_fixture("define_ended_by_blanks.sv"),
       "\\  \n", true},
      {"a backslash and a tab, laid out inside a module",
       "module bs;\n  int   y = 0;\n`define SET(v) v = 1; \\\t\n  initial y = y + 10;\nendmodule\n", "\\\t\n",
       true},
      {"a backslash, CR, CRLF among CRLFs",
       "module m;\r\n  int   x;\r\n  initial begin\r\n`define INC \\\r\r\n  x = x + 1;\r\n  "
       "end\r\nendmodule\r\n",
       "\\\r\r\n", false},
      {"a backslash, a blank and a tab among CRLFs",
       "module m;\r\n  int   x;\r\n  initial begin\r\n`define INC \\ \t\r\n  x = x + 1;\r\n  "
       "end\r\nendmodule\r\n",
       "\\ \t\r\n", true},
  };
  const format::Options options{80, 2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.text.find(c.continuation), std::string::npos);
    const auto keeps_or_refuses = [&](const support::Result<std::string, format::FormatError>& got) {
      if (got.ok()) {
        EXPECT_NE(got.value().find(c.continuation), std::string::npos)
            << ::testing::PrintToString(got.value());
        return;
      }
      const std::string message = got.error().display();
      EXPECT_TRUE(message.starts_with("verification failed: laid out, the directive \"`define ")) << message;
    };
    const auto whole = format::format_file(c.text, options);
    // Every other line of these texts is laid out already: the layout would drop blanks.
    EXPECT_EQ(!whole.ok(), c.whole_refused) << (whole.ok() ? ::testing::PrintToString(whole.value()) : "");
    keeps_or_refuses(whole);
    const auto lines = static_cast<std::uint32_t>(vlog_parser::line_ends::editor_line_starts(c.text).size());
    for (std::uint32_t line = 1; line <= lines; ++line) {
      const format::LineRange range{line, line};
      SCOPED_TRACE(line);
      keeps_or_refuses(format::format_lines(c.text, options, std::span(&range, 1)));
    }
    const format::LineRange all{1, lines};
    keeps_or_refuses(format::format_lines(c.text, options, std::span(&all, 1)));
  }
}

}  // namespace tool_reading_test
}  // namespace vlog_formatter::tool_reading
