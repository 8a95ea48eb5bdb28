// Macros whose definitions tools read differently: a line comment ending in
// a backslash with more below, which verilator goes on with over the next
// line and pastes where the macro is used, swallowing the rest of that line
// (iverilog ends the definition at the comment). The layout keeps the line
// break after such a use as written, and its proof refuses a result that
// moves text onto or off that line.

#include "vlog_formatter/internal/disputed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_formatter/format.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/verify.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_formatter::format {
namespace disputed_test {

const Options kOptions{80, 2};

// The exact text of a report: it prints P=11 under verilator and iverilog;
// laid out as "`B1;" verilator swallows the ";" and the design no longer builds.
const std::string kDefines = "`define B1 11 // ends in a backslash \\\n`define B2 12\n";
const std::string kHead = kDefines + "module t;\n";
const std::string kTail = "initial begin $display(\"P=%0d\", P); $finish; end\nendmodule\n";
const std::string kTailLaidOut =
    "  initial begin\n    $display(\"P=%0d\", P);\n    $finish;\n  end\nendmodule\n";

// The uses as written, joined by blanks.
std::string uses_of(const std::string& text) {
  std::string out;
  for (const disputed::Use& u : disputed::uses(text)) {
    if (!out.empty()) out += ' ';
    out += text.substr(u.start, u.end - u.start);
  }
  return out;
}

TEST(Disputed, UsesOfMacrosToolsReadDifferently) {
  const struct {
    std::string text, uses;
  } cases[] = {
      {kHead + "localparam int P = `B1\n;\n" + kTail, "`B1"},
      // A comment that no backslash ends, or one with nothing below, is read alike.
      {"`define B1 11 // c\n`define B2 12\nx = `B1 + `B2;\n", ""},
      {"`define B1 11 // c \\\n\nx = `B1;\n", ""},
      // Where a macro is used whose definition invokes one, at any depth,
      // the comment is pasted too; a use before the definition counts.
      {"x = `C;\n`define B1 11 // c \\\n`define B2 12\n`define C (`B1)\n`define D `C + 1\ny = `D; z = `B2;\n",
       "`C `D"},
      // A use with its arguments; one inside another's arguments; none in a
      // string, a comment or another definition's body.
      {"`define F(a) a // c \\\n  + 1\nx = `F(2);\ny = `G(`F(3));\n$display(\"`F(4)\"); // `F(5)\n"
       "`define H `F(6)\n",
       "`F(2) `F(3)"},
      // A directive between the quotes a definition writes is run by one
      // tool and printed by another.
      {"`define Q $display(`\"`ifdef X`\");\ninitial `Q\n", "`Q"},
      // A name built from what the parameters take may be any disputed macro.
      {"`define B1 11 // c \\\n`define B2 12\n`define CALL(M) `M\nx = `CALL(B1);\n", "`CALL(B1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(uses_of(c.text), c.uses) << c.text;
}

// Whole-file and range formatting keep the line break after such a use as
// written: the item around it is copied, the rest laid out. Each row's
// `lines` are the use's lines, formatted alone to `ranged`.
TEST(FormatFile, KeepsTheLineAfterAUseOfAMacroToolsReadDifferently) {
  const struct {
    const char* name;
    std::string input, whole;
    LineRange lines;
    std::string ranged;
  } cases[] = {
      {"the report's text",
       kHead + "localparam int P = `B1\n;\n" + kTail,
       kHead + "  localparam int P = `B1\n  ;\n" + kTailLaidOut,
       {4, 5},
       kHead + "  localparam int P = `B1\n  ;\n" + kTail},
      {"other tokens on the next line",
       kHead + "localparam int P = `B1\n+ 1;\n" + kTail,
       kHead + "  localparam int P = `B1\n  + 1;\n" + kTailLaidOut,
       {4, 4},
       kHead + "  localparam int P = `B1\n  + 1;\n" + kTail},
      {"an expression continued over lines",
       kHead + "localparam int P = 1 +\n`B1\n+ 2;\n" + kTail,
       kHead + "  localparam int P = 1 +\n  `B1\n  + 2;\n" + kTailLaidOut,
       {5, 5},
       kHead + "  localparam int P = 1 +\n  `B1\n  + 2;\n" + kTail},
      {"a statement",
       kHead + "int P;\ninitial begin P = `B1\n; end\n" + kTail,
       kHead + "  int P;\n  initial begin P = `B1\n  ; end\n" + kTailLaidOut,
       {5, 6},
       kHead + "int P;\n  initial begin P = `B1\n  ; end\n" + kTail},
      {"a macro that invokes it",
       kHead + "`define C (`B1)\nlocalparam int P = `C\n;\n" + kTail,
       kHead + "  `define C (`B1)\n  localparam int P = `C\n  ;\n" + kTailLaidOut,
       {5, 6},
       kHead + "`define C (`B1)\n  localparam int P = `C\n  ;\n" + kTail},
      {"a comment after it on its line",
       kHead + "localparam int P = `B1;   // c\n" + kTail,
       kHead + "  localparam int P = `B1; // c\n" + kTailLaidOut,
       {4, 4},
       kHead + "  localparam int P = `B1; // c\n" + kTail},
      // Items elsewhere are laid out as usual.
      {"in a function of a class",
       kDefines + "class c;\nint   a;\nfunction int f();\nreturn `B1\n;\nendfunction\nendclass\n",
       kDefines + "class c;\n  int a;\n  function int f();\n  return `B1\n  ;\n  endfunction\nendclass\n",
       {6, 6},
       kDefines + "class c;\nint   a;\n  function int f();\n  return `B1\n  ;\n  endfunction\nendclass\n"},
  };
  for (const auto& c : cases) {
    auto whole = format_file(c.input, kOptions);
    ASSERT_TRUE(whole.ok()) << c.name << ": " << whole.error().display();
    EXPECT_EQ(whole.value(), c.whole) << c.name;
    const std::vector<LineRange> lines{c.lines};
    auto ranged = format_lines(c.input, kOptions, lines);
    ASSERT_TRUE(ranged.ok()) << c.name << ": " << ranged.error().display();
    EXPECT_EQ(ranged.value(), c.ranged) << c.name;
  }
}

// A macro defined in another file (a header the text includes) is known by
// the name the caller hands in, and its uses are laid out as those of one
// the text defines: without the name, the report's header case came out as
// "`B1;", which verilator reads as "11 initial ..." and fails to build.
const std::string kIncluded = "`include \"d.svh\"\nmodule t;\n";
const std::string kPasting = "`define dv_info(x) $display(x)\n`define CHK(S) `dv_``S(\"m\")\n";

TEST(Disputed, UsesOfMacrosDefinedSoElsewhere) {
  const struct {
    std::string text;
    std::vector<std::string> elsewhere;
    std::string uses;
  } cases[] = {
      {kIncluded + "localparam int P = `B1\n;\n", {"B1"}, "`B1"},
      {kIncluded + "localparam int P = `B1\n;\n", {}, ""},
      {kIncluded + "localparam int P = `B1(3)\n;\n", {"B1"}, "`B1(3)"},
      // A definition of the text that invokes one, at any depth, pastes it too.
      {kIncluded + "`define C (`B1)\n`define D `C\nx = `D; y = `B2;\n", {"B1"}, "`D"},
      // Beside the text's own disputed definitions.
      {"`define B2 2 // c \\\nx\ny = `B1 + `B2;\n", {"B1"}, "`B1 `B2"},
      // A name built by pasting invokes only the macros its pieces can spell: `dv_``S may be `dv_bad,
      // never `B1; a parameter invoked whole may be any.
      {kPasting + "x = `CHK(info);\n", {"B1"}, ""},
      {kPasting + "x = `CHK(bad);\n", {"dv_bad"}, "`CHK(bad)"},
      {kPasting + "x = `CHK(info);\n", {"dv_"}, "`CHK(info)"},
      {kPasting + "x = `CHK(info);\n", {"xdv_bad"}, ""},
      {"`define K(S) `S``_x\nx = `K(a);\n", {"a_x"}, "`K(a)"},
      {"`define K(S) `S``_x\nx = `K(a);\n", {"a_y"}, ""},
      {"`define K(S, T) `S``_``T\nx = `K(a, b);\n", {"a_b"}, "`K(a, b)"},
      {"`define K(S, T) `S``_``T\nx = `K(a, b);\n", {"ab"}, ""},
      {"`define K(S) `a``S``b\nx = `K(c);\n", {"acb"}, "`K(c)"},
      {"`define K(S) `a``S``b\nx = `K(c);\n", {"b1ab"}, ""},
      {"`define CALL(K) `K\nx = `CALL(B1);\n", {"B1"}, "`CALL(B1)"},
      // Through a macro that invokes the pasting one.
      {kPasting + "`define OUTER(T) `CHK(T)\nx = `OUTER(bad);\n", {"dv_bad"}, "`OUTER(bad)"},
      {kPasting + "`define OUTER(T) `CHK(T)\nx = `OUTER(info);\n", {"B1"}, ""},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const disputed::Use& u : disputed::uses(c.text, c.elsewhere)) {
      if (!got.empty()) got += ' ';
      got += c.text.substr(u.start, u.end - u.start);
    }
    EXPECT_EQ(got, c.uses) << c.text;
  }
}

TEST(FormatFile, KeepsTheLineAfterAUseOfAMacroDefinedSoElsewhere) {
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> elsewhere;
    std::string whole;
    LineRange lines;
    std::string ranged;
  } cases[] = {
      {"the report's text",
       kIncluded + "localparam int P = `B1\n;\n" + kTail,
       {"B1"},
       kIncluded + "  localparam int P = `B1\n  ;\n" + kTailLaidOut,
       {3, 4},
       kIncluded + "  localparam int P = `B1\n  ;\n" + kTail},
      {"with arguments",
       kIncluded + "localparam int P = `B1(11)\n;\n" + kTail,
       {"B1"},
       kIncluded + "  localparam int P = `B1(11)\n  ;\n" + kTailLaidOut,
       {3, 4},
       kIncluded + "  localparam int P = `B1(11)\n  ;\n" + kTail},
      {"a macro of the text that invokes it",
       kIncluded + "`define C (`B1)\nlocalparam int P = `C\n;\n" + kTail,
       {"B1"},
       kIncluded + "  `define C (`B1)\n  localparam int P = `C\n  ;\n" + kTailLaidOut,
       {4, 5},
       kIncluded + "`define C (`B1)\n  localparam int P = `C\n  ;\n" + kTail},
      {"CRLF",
       "`include \"d.svh\"\r\nmodule t;\r\nlocalparam int P = `B1\r\n;\r\nendmodule\r\n",
       {"B1"},
       "`include \"d.svh\"\r\nmodule t;\r\n  localparam int P = `B1\r\n  ;\r\nendmodule\r\n",
       {3, 4},
       "`include \"d.svh\"\r\nmodule t;\r\n  localparam int P = `B1\r\n  ;\r\nendmodule\r\n"},
  };
  for (const auto& c : cases) {
    Options options = kOptions;
    options.disputed_elsewhere = c.elsewhere;
    auto whole = format_file(c.input, options);
    ASSERT_TRUE(whole.ok()) << c.name << ": " << whole.error().display();
    EXPECT_EQ(whole.value(), c.whole) << c.name;
    const std::vector<LineRange> lines{c.lines};
    auto ranged = format_lines(c.input, options, lines);
    ASSERT_TRUE(ranged.ok()) << c.name << ": " << ranged.error().display();
    EXPECT_EQ(ranged.value(), c.ranged) << c.name;
  }
  // Not named, the use is laid out as any macro's: the joined line tools read otherwise.
  auto unnamed = format_file(kIncluded + "localparam int P = `B1\n;\n" + kTail, kOptions);
  ASSERT_TRUE(unnamed.ok());
  EXPECT_EQ(unnamed.value(), kIncluded + "  localparam int P = `B1;\n" + kTailLaidOut);
}

// The proof knows the names too: a result that joins a line onto such a
// use is refused, and so is one that moves text off it.
TEST(Verify, TheRestOfTheLineOfAUseOfAMacroDefinedSoElsewhere) {
  const std::vector<std::string> b1{"B1"};
  const std::string use = kIncluded + "localparam int P = `B1\n;\n";
  EXPECT_TRUE(verify::verify_disputed(use, kIncluded + "  localparam int P = `B1\n  ;\n", b1).ok());
  EXPECT_FALSE(verify::verify_disputed(use, kIncluded + "localparam int P = `B1;\n", b1).ok());
  EXPECT_TRUE(verify::verify_disputed(use, kIncluded + "localparam int P = `B1;\n").ok());
  const std::string input = kIncluded + "localparam int P = `B1 + 1; localparam int Q = 2;\n" + kTail;
  Options options = kOptions;
  options.disputed_elsewhere = b1;
  auto whole = format_file(input, options);
  ASSERT_FALSE(whole.ok());
  EXPECT_NE(whole.error().display().find("\"`B1\" used at 3:20"), std::string::npos)
      << whole.error().display();
}

// Where the layout would move text off the use's line (the next item of
// that line onto a line of its own), the answer is refused, naming the use.
TEST(FormatFile, RefusesToMoveTextOffTheLineOfSuchAUse) {
  const std::string input = kHead + "localparam int P = `B1 + 1; localparam int Q = 2;\n" + kTail;
  const std::string said =
      "verification failed: tools read the definition of the macro \"`B1\" used at 4:20 differently (a "
      "line comment in it ends in a backslash, or a directive stands between the quotes it writes), and "
      "one of them reads the rest of the use's line into it: laid out, that rest would change. Keep the "
      "line break after the use as written";
  auto whole = format_file(input, kOptions);
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error().display(), said);
  const std::vector<LineRange> lines{{4, 4}};
  auto ranged = format_lines(input, kOptions, lines);
  ASSERT_FALSE(ranged.ok());
  EXPECT_EQ(ranged.error().display(), said);
}

// The proof compares the rest of each use's line, blanks aside.
TEST(Verify, TheRestOfTheLineOfAUseOfAMacroToolsReadDifferently) {
  const std::string use = kHead + "localparam int P = `B1\n;\n";
  const struct {
    const char* name;
    std::string input, output;
    bool holds;
  } cases[] = {
      {"unchanged", use, use, true},
      {"re-indented, re-spaced", use, kHead + "  localparam int P =   `B1  \n  ;\n", true},
      {"a line joined onto it", use, kHead + "localparam int P = `B1;\n", false},
      {"its own line joined onto the line before", kHead + "localparam int P =\n`B1\n;\n",
       kHead + "localparam int P = `B1\n;\n", true},
      {"a line moved off it", kHead + "localparam int P = `B1 ;\n", kHead + "localparam int P = `B1\n;\n",
       false},
      {"a use gone", use, kHead + "localparam int P = 11\n;\n", false},
      {"a macro read alike", "`define B1 11 // c\nlocalparam int P = `B1\n;\n",
       "`define B1 11 // c\nlocalparam int P = `B1;\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verify::verify_disputed(c.input, c.output).ok(), c.holds) << c.name;
  }
}

// `n` such macros, each used once in a localparam of one module.
std::string many_uses(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "`define D" + std::to_string(i) + " 1 // c \\\n";
  out += "module m;\n";
  for (std::size_t i = 0; i < n; ++i)
    out += "localparam int P" + std::to_string(i) + " = `D" + std::to_string(i) + "\n;\n";
  return out + "endmodule\n";
}

// The steps that tell which items hold a use grow with the uses: the
// module holding them all walks its nested items once, not once per use
// (which made 64,000 uses take seconds).
TEST(FormatFile, TellsWhichItemsHoldSuchUsesInLinearSteps) {
  const auto steps = [](std::size_t n) {
    auto text = std::make_shared<const std::string>(many_uses(n));
    auto parsed = vlog_parser::parse_source(text);
    EXPECT_TRUE(parsed.ok());
    if (!parsed.ok()) return std::uint64_t{0};
    doc::Arena arena;
    Fmt fmt(*text, {}, kOptions, arena);
    const std::string laid = render(fmt, parsed.value(), kOptions.width, kOptions.indent);
    EXPECT_NE(laid.find("  localparam int P0 = `D0\n  ;\n"), std::string::npos);
    return fmt.disputed_steps();
  };
  const std::uint64_t small = steps(1000);
  const std::uint64_t large = steps(4000);
  EXPECT_LE(large, 4 * 4000u) << small;
  EXPECT_LE(large, 5 * small);
}

}  // namespace disputed_test
}  // namespace vlog_formatter::format
