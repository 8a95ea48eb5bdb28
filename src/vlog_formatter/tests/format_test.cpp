/*
 * Checks the formatter from whole texts down to single comment operations. The FormatFile tests
 * run source text through the entry points and compare the bytes that come back, or the error
 * where the text must be refused. The CommentsFixture tests skip parsing: they build comments by
 * hand, let one Fmt turn them into layout documents, and compare what the printer makes of those.
 * A failed ASSERT ends the whole test at that row, because no value could be read after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "testing/long_chains.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/printer.h"
#include "vlog_formatter/internal/verify.h"

namespace vlog_formatter::format {
namespace format_test {

// A line width of 80 and two blanks for each nesting level; the expected texts below depend on
// both.
const Options kOptions{80, 2};

struct FileCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Every row also passes the whole pipeline: verification and a stable second run.
TEST(FormatFile, Table) {
  // The mark must not count as columns. In the row with a multi-line comment the second line keeps
  // its five blanks; if the three bytes were counted as indentation, only two would be left.
  const std::string bom = "\xEF\xBB\xBF";
  // Text copied with its inner shape is shifted as a block: the covergroup stood two blanks in, so
  // each of its lines loses two and the nested comment goes from six to four. Where a string runs
  // across lines nothing after the first line may move, and even the blanks behind the semicolon
  // stay.
  const FileCase cases[] = {
      {"empty", "", "\n"},
      {"blanks only", "  \n\n \t\n", "\n"},
      {"comments only, blank lines collapsed", "// a\n\n\n// b\n   /* c */  \n", "// a\n\n// b\n/* c */\n"},
      {"blank lines between items collapse, none before the first",
       "\n\nwire a;\n\n\n\nwire b;\nwire c; wire d;\n", "wire a;\n\nwire b;\nwire c;\nwire d;\n"},
      {"byte-order mark written back", bom + "wire a;\n", bom + "wire a;\n"},
      {"byte-order mark alone", bom, bom + "\n"},
      {"byte-order mark before a multi-line comment", bom + "/* a\n     b */ wire x;\n",
       bom + "/* a\n     b */\nwire x;\n"},
      {"byte-order mark before a directive", bom + "`define A \\\n    x\n", bom + "`define A \\\n    x\n"},
      {"byte-order mark before a module", bom + "module m;\n  wire a;\nendmodule\n",
       bom + "module m;\n  wire a;\nendmodule\n"},
      {"verbatim item keeps its inner shape",
       "  covergroup cg;   \n    coverpoint a;\n      // c\n  endgroup\n",
       "covergroup cg;\n  coverpoint a;\n    // c\nendgroup\n"},
      {"string continued across lines is kept as written",
       "  covergroup cg;\n  option.comment = \"a\\\n   b\";  \n  endgroup\n",
       "covergroup cg;\n  option.comment = \"a\\\n   b\";  \n  endgroup\n"},
      {"trailing comment one space after the item", "wire a;     // t\n", "wire a; // t\n"},
      {"two trailing block comments", "wire a; /* x */   /* y */\nwire b;\n",
       "wire a; /* x */ /* y */\nwire b;\n"},
      {"leading comments and attributes in order", "// x\n(* keep *)  /* c */ wire a;\n",
       "// x\n(* keep *)\n/* c */\nwire a;\n"},
      {"leading comments and attributes of a verbatim item",
       "// x\n(* keep *)  /* c */ covergroup cg; endgroup\n",
       "// x\n(* keep *)\n/* c */\ncovergroup cg; endgroup\n"},
      {"re-indented block comment", "   /* one\n      two */\nwire a;\n", "/* one\n   two */\nwire a;\n"},
      {"directive items", "`timescale 1ns/1ps   \n`define A(x) \\\n     x\nwire a;\n",
       "`timescale 1ns/1ps\n`define A(x) \\\n     x\nwire a;\n"},
      {"format-off region copied as written",
       "wire a;\n  // tarvek: off\n  wire   b;   \n// tarvek: on\nwire c;\n",
       "wire a;\n  // tarvek: off\n  wire   b;   \n// tarvek: on\nwire c;\n"},
      {"end-of-file comment inside an unclosed region", "// tarvek: off\nwire a;   \n\n// tail  \n",
       "// tarvek: off\nwire a;   \n\n// tail\n"},
      {"region anchored after other leading comments",
       "// a\n\n// tarvek: off\n  wire b;\n// tarvek: on\nwire c;\n",
       "// a\n\n// tarvek: off\n  wire b;\n// tarvek: on\nwire c;\n"},
      {"region inside a module goes with the module", "module m;\n// tarvek: off\n  wire   b;\nendmodule\n",
       "module m;\n// tarvek: off\n  wire   b;\nendmodule\n"},
      {"crlf line ends stay", "module m;\r\nwire   a;\r\nendmodule\r\n",
       "module m;\r\n  wire a;\r\nendmodule\r\n"},
      // A comment or a line break before a condition's name is the directive's, and the code after the
      // name on its line the design's.
      {"comment before a condition's name", "module m;\n`ifndef /* c */ X int   v = 7; `endif\nendmodule\n",
       "module m;\n  `ifndef /* c */ X\n  int v = 7;\n  `endif\nendmodule\n"},
      {"line comment before a condition's name",
       "module m;\n`ifndef // c\n  X int   v = 7; `endif\nendmodule\n",
       "module m;\n  `ifndef // c\n    X\n  int v = 7;\n  `endif\nendmodule\n"},
  };
  for (const auto& c : cases) {
    // The layout alone is compared first, so a wrong layout shows up as a text difference and not
    // only as a verification error.
    auto once = format_once(c.input, kOptions);
    ASSERT_TRUE(once.ok()) << c.name << ": " << once.error().display();
    EXPECT_EQ(once.value(), c.expected) << c.name;
    // Only success is asked of the checked run; the bytes were compared on the result above.
    auto checked = format_file(c.input, kOptions);
    EXPECT_TRUE(checked.ok()) << c.name << ": " << (checked.ok() ? "" : checked.error().display());
  }
}

// A string in a define body is the macro's text: a comment opener inside
// one ("//", "/*", in "..." or in a `"...`" the macro writes) is no comment
// to space apart, whether the whole file is laid out or the define's line
// alone. Each input prints the same under verilator -E before and after.
TEST(FormatFile, KeepsStringsOfADefineBodyAsWritten) {
  // The range define_line counts lines from 1 and includes both ends, so {1, 2} covers two defines
  // and {2, 3} one define continued over two lines. These lines must have the same numbers in
  // input and expected, since one number is used to pick a line from either side.
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
    LineRange define_line;
  };
  const Case cases[] = {
      {"a URL",
       "`define URL \"http://example.com/x\"\nmodule m;\ninitial $display(`URL);\nendmodule\n",
       "`define URL \"http://example.com/x\"\nmodule m;\n  initial $display(`URL);\nendmodule\n",
       {1, 1}},
      {"a line comment opener alone",
       "`define S $display(\"// x\");\nmodule t;\ninitial begin\n`S\n$finish;\nend\nendmodule\n",
       "`define S $display(\"// x\");\nmodule t;\n  initial begin\n    `S\n    $finish;\n  end\nendmodule\n",
       {1, 1}},
      {"inside a word",
       "`define S $display(\"a//b\");\nmodule t;\ninitial `S\nendmodule\n",
       "`define S $display(\"a//b\");\nmodule t;\n  initial `S\nendmodule\n",
       {1, 1}},
      {"in the quotes a macro writes",
       "`define S $display(`\"// x`\");\n`define P(v) $display(`\"v//b /* c */`\");\nmodule t;\n"
       "initial begin `S `P(a) end\nendmodule\n",
       "`define S $display(`\"// x`\");\n`define P(v) $display(`\"v//b /* c */`\");\nmodule t;\n"
       "  initial begin\n    `S\n    `P(a)\n  end\nendmodule\n",
       {1, 2}},
      {"a define indented in a module",
       "module t;\n    `define S $display(\"// x\"); // note\ninitial `S\nendmodule\n",
       "module t;\n  `define S $display(\"// x\"); // note\n  initial `S\nendmodule\n",
       {2, 2}},
      {"quotes a macro writes over continued lines keep their blanks",
       "module t;\n      `define Q(v) $display(`\"v \\\n        b`\");\ninitial `Q(a)\nendmodule\n",
       "module t;\n  `define Q(v) $display(`\"v \\\n        b`\");\n  initial `Q(a)\nendmodule\n",
       {2, 3}},
  };
  for (const Case& c : cases) {
    auto got = format_file(c.input, kOptions);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().display();
    EXPECT_EQ(got.value(), c.expected) << c.name;
    // The define's lines alone: laid out as in the whole file, the rest copied.
    const std::vector<LineRange> lines{c.define_line};
    auto ranged = format_lines(c.input, kOptions, lines);
    ASSERT_TRUE(ranged.ok()) << c.name << ": " << ranged.error().display();
    for (std::uint32_t line = c.define_line.first; line <= c.define_line.second; ++line) {
      const auto nth = [line](const std::string& text) {
        std::size_t at = 0;
        for (std::uint32_t i = 1; i < line; ++i) at = text.find('\n', at) + 1;
        return text.substr(at, text.find('\n', at) - at);
      };
      // Only the requested lines are compared, because the rest of the ranged output is a copy of
      // the input and differs from the full layout.
      EXPECT_EQ(nth(ranged.value()), nth(c.expected)) << c.name << " line " << line;
    }
  }
}

// An else-if ladder of any length is laid out link after link, one branch a
// line, as short ones are.
TEST(FormatFile, ProceduralLadderOfAnyLength) {
  // The generated text is already in its final layout, so it serves as both input and expected
  // output. The length matters because work that took one stack frame for each link could run out
  // of stack here.
  const std::string text = tarvek_testing::procedural_ladder(100000);
  auto formatted = format_file(text, kOptions);
  ASSERT_TRUE(formatted.ok()) << formatted.error().display();
  // Compared from the first difference, so that a failure prints a line and not the file.
  const std::string& got = formatted.value();
  // The first range is cut to the shorter length so that mismatch does not read beyond the end of
  // text. The result is the index of the first differing byte, or that shorter length if there is
  // none.
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), text.size())),
                    text.begin())
          .first -
      got.begin());
  // For equal texts same is the full size and both pieces are empty. If one text is only a prefix
  // of the other, the longer one leaves a non-empty piece and the check fails.
  EXPECT_EQ(got.substr(same, 80), text.substr(same, 80));
}

TEST(FormatFile, RefusesTextsThatDoNotParse) {
  // The first text has complete tokens but no net name, so the parser refuses it; the unclosed
  // string already fails in the lexer. The prefix tells the two stages apart.
  const std::pair<const char*, const char*> cases[] = {
      {"module m; wire ; endmodule", "parse error: "},
      {"wire a = \"open;\n", "lex error: "},
  };
  for (const auto& [text, prefix] : cases) {
    auto once = format_once(text, kOptions);
    ASSERT_FALSE(once.ok()) << text;
    EXPECT_TRUE(once.error().display().starts_with(prefix)) << once.error().display();
    auto checked = format_file(text, kOptions);
    ASSERT_FALSE(checked.ok()) << text;
    // The parser's error must come through as its own kind, not wrapped as a verification failure,
    // and with the same message that the single run gives.
    ASSERT_TRUE(std::holds_alternative<vlog_parser::Error>(checked.error().kind));
    EXPECT_EQ(checked.error().display(), once.error().display());
  }
}

// A lone "\r" after a line comment or a directive ends it here and in an
// editor; tools that end lines at "\n" alone read the rest of the line as
// part of it. Laying the line out keeps that "\r" where it stands; an
// output that made a line end of it is refused, naming the comment.
TEST(FormatFile, KeepsALoneCarriageReturnThatEndsAComment) {
  // Each row holds the input, the wanted output, an output in which the lone "\r" became "\n", and
  // the item that the refusal must name. Positions count line and column from 1 in the input: in
  // the second row the comment follows two blanks, 13 characters of code and one blank, so it
  // stands at 2:17.
  const std::tuple<const char*, const char*, const char*, const char*> kept[] = {
      {"module m;\n  // note\rassign b = c;\nendmodule\n",
       "module m;\n  // note\r  assign b = c;\nendmodule\n",
       "module m;\n  // note\n  assign b = c;\nendmodule\n", "comment \"// note\" at 2:3"},
      {"module m;\n  assign a = b; // note  \r  assign b = c;\nendmodule\n",
       "module m;\n  assign a = b; // note\r  assign b = c;\nendmodule\n",
       "module m;\n  assign a = b; // note\n  assign b = c;\nendmodule\n", "comment \"// note\" at 2:17"},
      {"`define A 1\rwire a;\nwire b;\n", "`define A 1\rwire a;\nwire b;\n",
       "`define A 1\nwire a;\nwire b;\n", "directive \"`define A 1\" at 1:1"},
  };
  for (const auto& [text, want, line_end, item] : kept) {
    auto got = format_file(text, kOptions);
    ASSERT_TRUE(got.ok()) << got.error().display();
    EXPECT_EQ(got.value(), want);
    // Called directly with the altered text, since format_file itself keeps the "\r" and would not
    // produce such an output.
    auto refused = verify::verify_lone_crs(text, line_end);
    ASSERT_FALSE(refused.ok()) << text;
    const std::string message = refused.error().display();
    EXPECT_TRUE(message.starts_with("verification failed: a lone carriage return ends the ")) << message;
    EXPECT_NE(message.find(item), std::string::npos) << message;
  }
  // Nothing but blanks or another line comment after the "\r": every tool
  // reads a comment, and those that end lines at "\n" alone one comment.
  const std::pair<const char*, const char*> laid_out[] = {
      {"module m;\n  // a\r  // b\nendmodule\n", "module m;\n  // a\r  // b\nendmodule\n"},
      {"module m; // a  \r\n  wire w;\nendmodule\n", "module m;\n  // a\n  wire w;\nendmodule\n"},
  };
  // In the second row the "\r" belongs to a "\r\n" line end and is therefore not a lone one; the
  // line comes out with a plain "\n" and without the blanks before it.
  for (const auto& [text, want] : laid_out) {
    auto got = format_file(text, kOptions);
    ASSERT_TRUE(got.ok()) << got.error().display();
    EXPECT_EQ(got.value(), want);
  }
}

// ---- Comment operations -----------------------------------------------------------------

ast::Comment comment(std::string_view text, std::uint32_t start, std::uint32_t column, bool blank = false) {
  // The end offset follows from the text's length, so "// a" at 0 covers [0, 4). Offsets decide
  // whether a comment falls into a region, column is counted from 1, and blank asks for an empty
  // line before the comment.
  return ast::Comment{text, start, static_cast<std::uint32_t>(start + text.size()), 1, column, blank};
}

// Members are initialised in the order they are declared, so arena and text must stay above fmt,
// which is built from both.
struct CommentsFixture : ::testing::Test {
  doc::Arena arena;
  // Long enough for the region [100, 120) and for the comments placed around it. The Fmt reads
  // this buffer after it is built, so a test may overwrite bytes in place but must not resize the
  // string.
  std::string text = std::string(200, ' ');
  Fmt fmt{text, {{100, 100, 120}}, kOptions, arena};

  std::string print(const Docs& docs) { return printer::print(*fmt.concat(docs), 80, 2); }
  // Puts the document on a line of its own below "x", four blanks in. The step of 4 instead of the
  // usual 2 makes the shift of continuation lines easy to see.
  std::string print_indented(const Doc* d) {
    const Doc* parts[] = {fmt.text_doc("x"),
                          doc::indent(arena, std::vector<const Doc*>{doc::hard_line(), d})};
    return printer::print(*doc::concat(arena, parts), 80, 4);
  }
};

TEST_F(CommentsFixture, RawLinesKeepsTheShapeUnderReindentation) {
  // Continuation lines lose the blanks that stood before the comment, column - 1 of them, but no
  // more than they have, and then get the new indentation. In the second row b has 7 blanks, loses
  // 4 and gains 4, so it stays at 7, while c has only 2 and ends at 4. In the third row a tab
  // counts as one: 4 less 2 plus 4 gives 6.
  const std::tuple<const char*, std::uint32_t, const char*> cases[] = {
      {"/* one */  ", 5, "x\n    /* one */\n"},
      {"/* a\n       b\n  c */", 5, "x\n    /* a\n       b\n    c */\n"},
      {"/* a  \n\t   b\t\n */", 3, "x\n    /* a\n      b\n    */\n"},
  };
  for (const auto& [raw, column, expected] : cases)
    EXPECT_EQ(print_indented(fmt.raw_lines(raw, column)), expected) << raw;
}

TEST_F(CommentsFixture, RawTextWithAStringAcrossLinesIsKeptWhole) {
  // The blanks at the start of the second line are inside the quotes and belong to the string's
  // value, so re-indenting that line would change the program.
  const ast::RawText continued{"`m(\"a\\\n      b\")", {0, 0}, 5};
  EXPECT_EQ(print_indented(fmt.raw_text(continued)), "x\n    `m(\"a\\\n      b\")\n");
  // Without a string across the lines the shape is what counts: six blanks less the four before
  // column 5, plus the four printed, give six again.
  const ast::RawText plain{"`m(a,\n      b)", {0, 0}, 5};
  EXPECT_EQ(print_indented(fmt.raw_text(plain)), "x\n    `m(a,\n      b)\n");
}

TEST_F(CommentsFixture, InlineAndBracketComments) {
  // The line comment stands in the middle on purpose: whatever follows it must move to a new line,
  // or it would become part of the comment.
  const ast::Comment list[] = {comment("/* a */", 0, 1), comment("// b", 10, 1), comment("/* c */", 20, 1)};
  Docs docs{fmt.text_doc("x")};
  EXPECT_FALSE(fmt.inline_comments(list, docs));
  docs.push_back(fmt.text_doc(";"));
  // The break comes after "// b" only; the semicolon follows the closing block comment directly.
  EXPECT_EQ(print(docs), "x /* a */ // b\n/* c */;\n");

  Docs spaced{fmt.text_doc("x")};
  // This list ends with the line comment, so the separator before "y" has to be a line break.
  fmt.inline_comments_spaced(std::span(list, 2), spaced);
  spaced.push_back(fmt.text_doc("y"));
  EXPECT_EQ(print(spaced), "x /* a */ // b\ny\n");

  Docs bracket{fmt.text_doc("(")};
  EXPECT_FALSE(fmt.bracket_comments(list, bracket, false));
  EXPECT_EQ(print(bracket), "( /* a */ // b\n/* c */\n");
  Docs empty;
  // With no comments nothing is added, and the true passed in comes back.
  EXPECT_TRUE(fmt.bracket_comments({}, empty, true));
}

TEST_F(CommentsFixture, LeadingDanglingAndRegions) {
  // The comment at 100 anchors the region [100, 120); the one at 110 lies inside it.
  std::copy_n("REGION", 6, text.begin() + 100);
  const ast::Comment list[] = {comment("// a", 0, 1), comment("// b", 10, 1, true), comment("// off", 100, 1),
                               comment("// in", 110, 1), comment("// after", 130, 1, true)};
  // Each leading comment ends with its own line break, so the item can be appended directly. The
  // comment at 100 is replaced by the region's text, whose trailing blanks are dropped, and the
  // one at 110 prints nothing because that text already covers it.
  Docs lead = fmt.leading_comments(list);
  lead.push_back(fmt.text_doc("item"));
  EXPECT_EQ(print(lead), "// a\n\n// b\nREGION\n\n// after\nitem\n");

  Docs inside = fmt.leading_comments(std::span(list + 3, 1));
  // A comment inside a region leaves not even a line break behind, which would show up as a stray
  // empty line.
  EXPECT_TRUE(inside.empty());

  Docs body{fmt.text_doc("begin")};
  // Unlike leading comments, these begin with a line break and end without one, so the caller adds
  // the break before "end" outside the indent.
  Docs dangling = fmt.dangling(std::span(list, 4));
  Docs all = body;
  all.push_back(doc::indent(arena, dangling));
  all.push_back(doc::hard_line());
  all.push_back(fmt.text_doc("end"));
  // A region's text starts at its own line start and brings its own indentation.
  EXPECT_EQ(print(all), "begin\n  // a\n\n  // b\nREGION\nend\n");
  // The label is written only when a name is given; without one there is no colon either.
  EXPECT_EQ(printer::print(*fmt.closing("endpackage", "p"), 80, 2), "endpackage : p\n");
  EXPECT_EQ(printer::print(*fmt.closing("endpackage", std::nullopt), 80, 2), "endpackage\n");
}

}  // namespace format_test
}  // namespace vlog_formatter::format
