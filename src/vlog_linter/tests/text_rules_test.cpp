// Fixture tables of the text rules and their fixes.

#include <gtest/gtest.h>

#include "fix_check.h"
#include "lint_fixture.h"
#include "vlog_linter/dump.h"
#include "vlog_linter/rules/no_tabs.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_linter {
namespace text_rules_test {

using testing::check_cases;
using testing::Parsed;
using testing::rules;

// A line yields one finding, placed at its first tab run outside strings, and that finding carries
// an edit for every such run on the line. In the first row the runs are 0..1 and 14..16; the
// finding names 0..1 only. The replacement depends on the number of tabs and not on the column: at
// the width of two used here, one tab becomes two spaces and the pair at 14..16 becomes four.
TEST(NoTabs, Fixtures) {
  check_cases({"no-tabs"},
              {
                  {"one finding per line, one edit per run",
                   {},
                   "\tassign a = b;\t\t// c\n",
                   "1:1 no-tabs 0..1 tab character; indent with spaces\n"
                   "  fix safe\n"
                   "  edit 0..1 \"  \"\n"
                   "  edit 14..16 \"    \"\n"},
                  {"tab inside a string is data",
                   {},
                   "module m; initial $display(\"a\tb\");\t\nendmodule\n",
                   "1:35 no-tabs 34..35 tab character; indent with spaces\n"
                   "  fix safe\n"
                   "  edit 34..35 \"  \"\n"},
                  {"only string tabs", {}, "module m; initial $display(\"\t\");\nendmodule\n", ""},
                  {"tabs in comments count, lines in order",
                   {},
                   "// a\tb\nmodule m;\n\t\t\tendmodule\n",
                   "1:5 no-tabs 4..5 tab character; indent with spaces\n"
                   "  fix safe\n"
                   "  edit 4..5 \"  \"\n"
                   "3:1 no-tabs 17..20 tab character; indent with spaces\n"
                   "  fix safe\n"
                   "  edit 17..20 \"      \"\n"},
                  {"no tabs", {}, "module m;\nendmodule\n", ""},
              });
}

// Tabs inside a string literal are data wherever the string stands: a
// plain string, a define's body (a `"...`" stringification included, over
// continuation lines too) or a macro use's arguments. Tabs beside those
// strings are found and fixed as anywhere else.
TEST(NoTabs, StringsInDefinesAndMacroArgumentsAreData) {
  // The escape rows come in pairs. In "x\" followed by a tab, the escaped quote does not close the
  // string, so that tab is data and only the one behind the real closing quote is replaced. In
  // "x\\" the backslash itself is escaped, the quote closes the string and the tab after it is
  // replaced. A quote inside a comment opens no string, so a tab after it in the same comment is
  // still found.
  const struct {
    std::string name, text;
    // Counted per line and not per tab: a define with a tab on each side of its string has one
    // finding, while the continuation row has two because tabs stand on two of its lines.
    std::size_t findings;
    std::string fixed;  // the text after every safe fix
  } cases[] = {
      {"a plain string", "module m; initial $display(\"a\tb\"); endmodule\n", 0, ""},
      {"a define's body", "`define MSG \"a\tb\"\n", 0, ""},
      {"beside a string in a define", "`define MSG\t\"a\tb\"\t// c\n", 1, "`define MSG  \"a\tb\"  // c\n"},
      {"an escaped quote", "`define Q \"x\\\"\ty\"\t\n", 1, "`define Q \"x\\\"\ty\"  \n"},
      {"after an escaped backslash", "`define Q \"x\\\\\"\ty\n", 1, "`define Q \"x\\\\\"  y\n"},
      {"a stringification", "`define S(x) `\"x\t=\t%0d`\"\n", 0, ""},
      {"an escaped quote in a stringification", "`define S(x) `\"`\\`\"x\t`\\`\"`\"\t1\n", 1,
       "`define S(x) `\"`\\`\"x\t`\\`\"`\"  1\n"},
      {"continuation lines", "`define M(x) \\\n\t$display(\"a\tb\", \\\n\t`\"x\ty`\")\n", 2,
       "`define M(x) \\\n  $display(\"a\tb\", \\\n  `\"x\ty`\")\n"},
      {"a string over a continuation", "`define L \"a\t\\\n\tb\"\n", 0, ""},
      {"a comment in a define body", "`define C 1 \\\n/* \"\t */ + 2\n", 1,
       "`define C 1 \\\n/* \"   */ + 2\n"},
      {"macro arguments", "module m; initial `uvm_name(\"e\tf\"); endmodule\n", 0, ""},
      {"beside macro arguments", "module m; initial `uvm_info(\"e\tf\",\tx, UVM_LOW); endmodule\n", 1,
       "module m; initial `uvm_info(\"e\tf\",  x, UVM_LOW); endmodule\n"},
      {"macro arguments over lines", "module m; initial `f(\"a\tb\",\n\t\"c\td\"); endmodule\n", 1,
       "module m; initial `f(\"a\tb\",\n  \"c\td\"); endmodule\n"},
      {"a quote in a comment of macro arguments", "module m; initial `f(/* \" */ 1,\t\"\t\"); endmodule\n", 1,
       "module m; initial `f(/* \" */ 1,  \"\t\"); endmodule\n"},
      {"an include", "`include \"a\tb.svh\"\n", 0, ""},
      {"CRLF line ends", "`define M \\\r\n\t\"a\tb\"\r\n`m(\"c\td\")\r\n", 1,
       "`define M \\\r\n  \"a\tb\"\r\n`m(\"c\td\")\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p(c.text);
    const auto found = p.lint(rules({"no-tabs"}));
    EXPECT_EQ(found.size(), c.findings) << p.dump(found);
    // A row without findings is compared with its own text and its fixed field is not used. That
    // way such a row also proves that nothing was edited.
    EXPECT_EQ(testing::apply_safe_fixes(c.text, found), c.findings == 0 ? c.text : c.fixed);
  }
}

// The third argument of lint() is the indent width. It changes only the replacement text: the
// finding and the edit still cover the single tab at 10..11, now replaced by four spaces.
TEST(NoTabs, IndentWidthOfTheCaller) {
  const Parsed p("module m;\n\twire w;\nendmodule\n");
  EXPECT_EQ(p.dump(p.lint(rules({"no-tabs"}), std::nullopt, 4)),
            "2:1 no-tabs 10..11 tab character; indent with spaces\n"
            "  fix safe\n"
            "  edit 10..11 \"    \"\n");
}

// The second argument is a base added to each position, so a piece of a file can be searched and
// still give offsets of the whole file. The runs at 0..1, 2..4 and 5..6 of this text come out as
// 100..101, 102..104 and 105..106. Neighbouring tabs form one run.
TEST(NoTabs, TabRuns) {
  auto runs = rules::no_tabs::tab_runs("\ta\t\tb\t", 100);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  while (auto r = runs.next()) seen.emplace_back(r->start, r->end);
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{100, 101}, {102, 104}, {105, 106}}));
  // Without a tab the first call to next() already returns nothing.
  EXPECT_FALSE(rules::no_tabs::tab_runs("abc", 0).next());
}

// A finding covers the whole run of blanks up to the line end or the end of the text, and its fix
// deletes the run: the three characters at 9..12 in the first row give one edit. Blanks before a
// CRLF pair and blanks inside a continued string are left alone. Behind a backslash in a define
// the finding is reported without a fix, whereas the same backslash in a line comment has no
// effect and the fix is offered.
TEST(NoTrailingWhitespace, Fixtures) {
  check_cases(
      {"no-trailing-whitespace"},
      {
          {"blanks and tabs after code",
           {},
           "module m; \t \nendmodule\n",
           "1:10 no-trailing-whitespace 9..12 trailing whitespace\n"
           "  fix safe\n"
           "  edit 9..12 \"\"\n"},
          {"last line without line feed",
           {},
           "module m;\nendmodule  ",
           "2:10 no-trailing-whitespace 19..21 trailing whitespace\n"
           "  fix safe\n"
           "  edit 19..21 \"\"\n"},
          {"a blank line",
           {},
           "module m;\n    \nendmodule\n",
           "2:1 no-trailing-whitespace 10..14 trailing whitespace\n"
           "  fix safe\n"
           "  edit 10..14 \"\"\n"},
          {"blank before a carriage return is not found", {}, "module m; \r\nendmodule\r\n", ""},
          {"inside a continued string", {}, "module m; initial $display(\"a  \\\nb\");\nendmodule\n", ""},
          {"after a line comment",
           {},
           "module m; // note  \nendmodule\n",
           "1:18 no-trailing-whitespace 17..19 trailing whitespace\n"
           "  fix safe\n"
           "  edit 17..19 \"\"\n"},
          // Tools disagree on whether such a backslash continues the directive: no fix.
          {"after a backslash that ends a define's line",
           {},
           "module bs;\n  int y = 0;\n  `define SET(v) v = 1; \\  \n  initial y = y + 10;\nendmodule\n",
           "3:26 no-trailing-whitespace 49..51 trailing whitespace\n"},
          {"after a backslash on a define's continued line",
           {},
           "`define A \\\n  1 \\\t\n  + 2\n",
           "2:6 no-trailing-whitespace 17..18 trailing whitespace\n"},
          {"after a backslash in a comment",
           {},
           "module m; // a \\  \nendmodule\n",
           "1:17 no-trailing-whitespace 16..18 trailing whitespace\n"
           "  fix safe\n"
           "  edit 16..18 \"\"\n"},
      });
}

// A lone "\r" ends a line as "\n" does: the same findings, fixes and
// waivers on the text with lone "\r" as on the text with "\n", lines
// counted as an editor counts them.
TEST(TextRules, LoneCarriageReturnsEndLinesAsLineFeedsDo) {
  // In the second text the waiver stands alone on its line and so aims at the line below, which
  // holds tabs; that target has to be the same under both line ends. The blank after "module m;"
  // is expected as a finding before a lone "\r" too, unlike a blank before "\r\n".
  const std::string texts[] = {
      "\t// c1\n\t// c2\n\twire w;\n",
      "module m; \n\t// a  \n  // tarvek: waive no-tabs\n\twire w;\t\n\twire v;\nendmodule  ",
  };
  for (const std::string& lf : texts) {
    std::string cr = lf;
    // One byte replaces one byte, so all offsets stay equal and the two dumps can be compared as
    // text.
    for (char& c : cr) c = c == '\n' ? '\r' : c;
    const Parsed a(lf);
    const Parsed b(cr);
    // Line starts as an editor sees them, with a lone "\r" ending a line. The findings of the "\r"
    // text are printed with this index so that their line numbers match those of the "\n" text.
    const vlog_parser::line_index::LineIndex editor(vlog_parser::line_ends::editor_line_starts(cr),
                                                    static_cast<std::uint32_t>(cr.size()));
    const auto ids = rules({"no-tabs", "no-trailing-whitespace"});
    const std::string want = a.dump(a.lint(ids));
    // Two empty dumps would be equal and prove nothing, so the "\n" text must have findings first.
    EXPECT_NE(want, "");
    EXPECT_EQ(dump::findings(b.lint(ids), editor), want) << lf;
  }
}

// The sources bring the two rules together: tabs at the end of a line, which both rules claim,
// tabs within strings and comments, a last line without a line feed, and CRLF ends. The second
// source has blanks behind a define's backslash, for which the trailing whitespace rule offers no
// fix.
TEST(TextRules, SafeFixesRemoveTheirFindingsAndKeepTheTokens) {
  const std::string sources[] = {
      "module m;\t\n\t\treg [3:0]\tq;   \n\t// tab\tcomment\t\n  initial $display(\"\t \");  \nendmodule\t",
      "`define X(a)\t(a) \\  \n\t`X(1)\n  \t \n",
      "module m;\r\n\twire w;\t\r\nendmodule\r\n",
  };
  for (const auto& source : sources) testing::expect_fixes_settle(source, "fixture");
}

// The tab at 9..10 is the whole trailing run, so both edits cover the same bytes and only one can
// be applied in a round.
TEST(TextRules, OneRoundLeavesBlanksWhereATabBeginsTheTrailingRun) {
  // Both rules fix the same tab; the tab fix sorts first (rule id), so the
  // deletion is skipped and the new blanks need a second round.
  const Parsed p("module m;\t\nendmodule\n");
  EXPECT_EQ(testing::apply_safe_fixes(p.text(), p.lint(rules({"no-tabs", "no-trailing-whitespace"}))),
            "module m;  \nendmodule\n");
  // The inner round turns the tab into two spaces; the outer round sees them as plain trailing
  // blanks and deletes them.
  EXPECT_EQ(testing::fix_round(testing::fix_round(p.text())), "module m;\nendmodule\n");
}

}  // namespace text_rules_test
}  // namespace vlog_linter
