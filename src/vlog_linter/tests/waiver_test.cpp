// The waiver grammar and the matching of findings to waivers.

#include "vlog_linter/waiver.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lint_fixture.h"

namespace vlog_linter::waiver {
namespace waiver_test {

using testing::Parsed;

// One line per entry: "rule line N" / "rule span A-B" / "error: message",
// each with the comment's range and the prefix kind.
std::string describe(const Waivers& waivers) {
  std::string out;
  for (const auto& e : waivers.entries) {
    std::string what;
    // The error is tested first because such an entry is printed by its message alone, without
    // rule or coverage.
    if (e.error) {
      what = "error: " + *e.error;
    } else if (const auto* line = std::get_if<coverage::Line>(&e.coverage)) {
      what = fmt::format("{} line {}", e.rule, line->line);
    } else {
      // std::get throws when the variant holds something else, so a further kind of coverage would
      // fail here instead of being printed wrongly.
      const auto& span = std::get<coverage::Span>(e.coverage);
      // kEndOfFile as the last line marks a span that was never stopped. It is printed as "end" so
      // that the expected text does not depend on the constant's value.
      what = span.last == kEndOfFile ? fmt::format("{} span {}-end", e.rule, span.first)
                                     : fmt::format("{} span {}-{}", e.rule, span.first, span.last);
    }
    out += fmt::format("{} @{}..{}{}\n", what, e.range.start, e.range.end, e.native_prefix ? "" : " foreign");
  }
  return out;
}

// The context ends with this function, so the returned entries must not depend on it; describe()
// still reads their rule names afterwards.
Waivers parse(const Parsed& p) {
  const auto ctx = p.context();
  return Waivers::parse(ctx.comments(), ctx);
}

// Ranges are byte offsets of the comment. In the first row "module m;" and its line feed take 10
// bytes and "assign a = b; " takes 14, so the comment starts at 24 and its 24 characters end at
// 48. In the unicode row the two separators take 2 and 3 bytes, which makes the comment 27 bytes
// long and ends it at 37.
TEST(WaiverGrammar, Table) {
  struct Row {
    std::string label;
    std::string source;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"after code covers its own line", "module m;\nassign a = b; // tarvek: waive no-tabs\nendmodule\n",
       "no-tabs line 2 @24..48\n"},
      {"alone covers the next line", "module m;\n  // tarvek: waive no-tabs\nendmodule\n",
       "no-tabs line 3 @12..36\n"},
      {"block comment after code", "module m;\nassign a = b; /* tarvek: waive no-tabs */\nendmodule\n",
       "no-tabs line 2 @24..51\n"},
      {"block comment alone", "module m;\n/* tarvek: waive no-tabs */\nendmodule\n",
       "no-tabs line 3 @10..37\n"},
      {"a comment before counts as code", "module m;\n/* x */ // tarvek: waive no-tabs\nendmodule\n",
       "no-tabs line 2 @18..42\n"},
      {"no blank after the prefix", "module m; //tarvek:waive no-tabs\nendmodule\n",
       "no-tabs line 1 @10..32\n"},
      {"foreign prefix", "module m; // verilog_lint: waive no-tabs\nendmodule\n",
       "no-tabs line 1 @10..40 foreign\n"},
      {"no rule", "module m;\n// tarvek: waive\nendmodule\n",
       "error: malformed waiver: expected `// tarvek: waive <rule-name>` @10..26\n"},
      {"a third word", "module m;\n// tarvek: waive no-tabs please\nendmodule\n",
       "error: malformed waiver: expected `// tarvek: waive <rule-name>` @10..41\n"},
      {"malformed under the foreign prefix", "module m;\n// verilog_lint: waive-start\nendmodule\n",
       "error: malformed waiver: expected `// tarvek: waive <rule-name>` @10..38 foreign\n"},
      {"not a directive", "module m;\n// tarvek: off\n// tarvek: waiver no-tabs\n// tarvek:\nendmodule\n",
       ""},
      {"prefix case matters", "module m;\n// Tarvek: waive no-tabs\n// TARVEK: waive no-tabs\nendmodule\n",
       ""},
      {"hyphen is not the foreign prefix", "module m;\n// verilog-lint: waive no-tabs\nendmodule\n", ""},
      {"prefix not at the start", "module m;\n// see tarvek: waive no-tabs\nendmodule\n", ""},
      {"span",
       "module m;\n\n//tarvek:waive-start no-tabs\n\n\n\n\n\n// tarvek: waive-stop no-tabs\nendmodule\n",
       "no-tabs span 3-9 @11..39\n"},
      {"nested starts: the stop closes the later one",
       "// tarvek: waive-start no-tabs\n// tarvek: waive-start no-tabs\n// tarvek: waive-stop "
       "no-tabs\nmodule m;\n"
       "endmodule\n",
       "no-tabs span 2-3 @31..61\nno-tabs span 1-end @0..30\n"},
      {"stop picks the start of its rule",
       "// tarvek: waive-start no-tabs\n// tarvek: waive-start enum-name-style\n// tarvek: waive-stop "
       "no-tabs\n"
       "module m;\nendmodule\n",
       "no-tabs span 1-3 @0..30\nenum-name-style span 2-end @31..69\n"},
      {"stop without start", "module m;\n// tarvek: waive-stop no-tabs\nendmodule\n",
       "error: `waive-stop no-tabs` has no matching `waive-start` @10..39\n"},
      {"span keeps the prefix of its start",
       "// verilog_lint: waive-start x-rule\n// tarvek: waive-stop x-rule\nmodule m;\nendmodule\n",
       "x-rule span 1-2 @0..35 foreign\n"},
      {"unicode white space separates words",
       "module m;\n// tarvek:\xc2\xa0waive\xe2\x80\x83no-tabs\nendmodule\n", "no-tabs line 3 @10..37\n"},
      {"CRLF lines",
       "module m;\r\n  // tarvek: waive no-tabs\r\nwire w; // tarvek: waive no-tabs\r\nendmodule\r\n",
       "no-tabs line 3 @13..37\nno-tabs line 3 @47..71\n"},
      {"entries in comment order, spans at their stop",
       "// tarvek: waive-start a\n// tarvek: waive b\n// tarvek: waive-stop a\nmodule m;\nendmodule\n",
       "b line 3 @25..43\na span 1-3 @0..24\n"},
  };
  for (const auto& row : rows) {
    const Parsed p(row.source);
    EXPECT_EQ(describe(parse(p)), row.expected) << row.label << "\n" << row.source;
  }
}

// Only rule and range vary, since these are what the filter tests tell findings apart by.
violation::Violation finding(std::string_view rule, std::uint32_t start, std::uint32_t end) {
  return {"m", std::nullopt, rule, {start, end}};
}

TEST(WaiverFilter, DropsCoveredFindingsAndMarksEveryMatch) {
  const Parsed p(
      "module m;\n"                         // line 1, offsets 0..9
      "  // tarvek: waive no-tabs\n"        // line 2 covers line 3
      "wire a;\n"                           // line 3 starts at 37
      "wire b; // tarvek: waive no-tabs\n"  // line 4 starts at 45
      "// tarvek: waive-start no-tabs\n"    // line 5
      "wire c;\n"                           // line 6
      "endmodule\n");
  const auto ctx = p.context();
  // Not const, because filter() records in the entries which of them matched.
  Waivers waivers = Waivers::parse(ctx.comments(), ctx);
  ASSERT_EQ(waivers.entries.size(), 3u);
  const std::vector<violation::Violation> findings = {
      finding("no-tabs", 37, 80),    // starts on line 3: waived although it runs on
      finding("no-tabs", 36, 37),    // line 2: stays
      finding("no-tabs-x", 45, 46),  // other rule on line 4: stays
      finding("no-tabs", 45, 46),    // line 4: waived
      finding("no-tabs", 500, 501),  // past the end: counts as the last line, in the open span
  };
  const auto kept = waivers.filter(findings, ctx);
  // The two survivors keep their input order, which is why the one at 36 is expected first.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].range.start, 36u);
  EXPECT_EQ(kept[1].rule, "no-tabs-x");
  // Each entry has exactly one finding to match: 37 for the first, 45 for the second, and for the
  // open span only the finding at 500, past the end of the text.
  for (const auto& e : waivers.entries) EXPECT_TRUE(e.used) << e.rule;
}

TEST(WaiverFilter, ErrorEntriesNeverMatch) {
  const Parsed p("module m;\n// tarvek: waive\nendmodule\n");
  const auto ctx = p.context();
  Waivers waivers = Waivers::parse(ctx.comments(), ctx);
  const auto kept = waivers.filter({finding("", 27, 28), finding("no-tabs", 27, 28)}, ctx);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_FALSE(waivers.entries[0].used);
}

}  // namespace waiver_test
}  // namespace vlog_linter::waiver
