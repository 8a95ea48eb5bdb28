// A lone "\r" is no character to verilator and yosys: "logic\rw" reads as
// "logicw" and "`M\rendmodule" as the macro "`Mendmodule". Formatting keeps
// the line ends of a text that has one wherever the layout keeps a line
// break, writes "\r\n" where a lone "\r" would join two tokens that the text
// kept apart, and refuses, naming the place, an answer those tools would
// read otherwise.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/corpus.h"
#include "testing/verilator_reading.h"
#include "vlog_formatter/format.h"
#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_formatter::format {
namespace lone_crs_test {

const Options kOptions{100, 2};

// The editor's lines of `text`, each with its line end ("\n", "\r\n" or a lone "\r").
std::vector<std::string> lines_of(std::string_view text) {
  const std::vector<std::uint32_t> starts = vlog_parser::line_ends::editor_line_starts(text);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    out.emplace_back(text.substr(starts[i], end - starts[i]));
  }
  return out;
}

// What verilator reads of `text`, once per text; empty without verilator.
const std::string& verilator_read(const std::string& text) {
  static std::map<std::string, std::string> seen;
  auto it = seen.find(text);
  if (it == seen.end()) {
    const bool there = tarvek_testing::verilator_available();
    it = seen.emplace(text, there ? tarvek_testing::verilator_reading(text) : std::string()).first;
  }
  return it->second;
}

// `got`, an answer for `text`, reads as `text` does to tools that delete a
// lone "\r": to this system's model of them and to verilator.
void expect_read_alike(const std::string& text, const std::string& got) {
  EXPECT_TRUE(tool_reading::same_tokens(text, got)) << ::testing::PrintToString(got);
  EXPECT_EQ(verilator_read(got), verilator_read(text)) << ::testing::PrintToString(got);
}

struct Case {
  const char* name;
  std::string text;
  std::string formatted;           // by whole-file formatting and by formatting every line
  bool each_line = true;           // each line's formatting alone changes no other line
  std::uint32_t refused_line = 0;  // the 1-based line whose formatting alone is refused, if any
  std::string place = {};          // what that refusal names
};

// The report's two texts, then a macro use, an identifier and a keyword
// before a "\r\n" or a "\n" among lone "\r"s, and the lone "\r"s that the
// layout would leave between two tokens.
TEST(LoneCarriageReturns, NeverJoinTwoTokens) {
  const std::string m = "`define M int x;\nmodule m;\r  int   a;\r";
  const std::string m_done = "`define M int x;\nmodule m;\r  int a;\r";
  const std::string c = "`define CNEW function new(); endfunction\nclass c;\r  int   a;\r";
  const std::string c_done = "`define CNEW function new(); endfunction\nclass c;\r  int a;\r";
  const Case cases[] = {
      {"the report's module", "`define M int x;\nmodule m;\r  int a;\r  `M\r\nendmodule\r",
       "`define M int x;\nmodule m;\r  int a;\r  `M\r\nendmodule\r"},
      {"the report's class",
       "`define CNEW function new(); endfunction\nclass c;\r  int a;\r  `CNEW\r\n\rendclass\r",
       "`define CNEW function new(); endfunction\nclass c;\r  int a;\r  `CNEW\r\nendclass\r"},
      {"a macro use before a CRLF", m + "  `M\r\nendmodule\r", m_done + "  `M\r\nendmodule\r"},
      {"a macro use before an LF", m + "  `M\nendmodule\r", m_done + "  `M\nendmodule\r"},
      {"a macro use before an LF, in a class", c + "  `CNEW\n\rendclass\r", c_done + "  `CNEW\nendclass\r"},
      {"an identifier before a CRLF", "module m;\r  int   a;\rendmodule : m\r\nmodule n;\rendmodule\r",
       "module m;\r  int a;\rendmodule : m\r\nmodule n;\rendmodule\r"},
      {"an identifier before an LF", "module m;\r  int   a;\rendmodule : m\nmodule n;\rendmodule\r",
       "module m;\r  int a;\rendmodule : m\nmodule n;\rendmodule\r"},
      {"a keyword before a CRLF", "module m;\r  int   a;\rendmodule\r\nmodule n;\rendmodule\r",
       "module m;\r  int a;\rendmodule\r\nmodule n;\rendmodule\r"},
      {"a keyword before an LF", "module m;\r  int   a;\rendmodule\nmodule n;\rendmodule\r",
       "module m;\r  int a;\rendmodule\nmodule n;\rendmodule\r"},
      // Laid out at its scope's depth, the end keyword loses the blanks that
      // kept it apart. Alone, its line cannot change the line end before it.
      {"a macro use before a lone CR and blanks", m + "  `M\r  endmodule\r", m_done + "  `M\r\nendmodule\r",
       true, 5, "identifier \"`M\" at 4:3 where the output has identifier \"`Mendmodule\" at 4:3"},
      {"a macro use before a lone CR and blanks, in a class", c + "  `CNEW\r\r  endclass\r",
       c_done + "  `CNEW\r\nendclass\r", true, 6,
       "identifier \"`CNEW\" at 4:3 where the output has identifier \"`CNEWendclass\" at 4:3"},
      // A directive's last blank before a lone "\r" parts its last token
      // from the next line's first for tools that read the line on.
      {"a define before a blank and a lone CR", "`define A b \rmodule m;\r  int   a;\rendmodule\r",
       "`define A b \rmodule m;\r  int a;\rendmodule\r"},
      {"a timescale before a blank and a lone CR", "`timescale 1ns/1ps \rmodule m;\r  int   a;\rendmodule\r",
       "`timescale 1ns/1ps \rmodule m;\r  int a;\rendmodule\r"},
      {"a directive's line going on past a vertical tab and a lone CR", "`timescale 1ns x\v\r``define W *;\r",
       "`timescale 1ns x\v\r``define W *;\r"},
      // So do the blanks that open the next line.
      {"a define before a lone CR and an indented line", "`define A 1\r  module m;\r  int   a;\rendmodule\r",
       "`define A 1\r  module m;\r  int a;\rendmodule\r"},
      {"a timescale before a lone CR and an indented line",
       "`timescale 1ns/1ps\r  module m;\r  int   a;\rendmodule\r",
       "`timescale 1ns/1ps\r  module m;\r  int a;\rendmodule\r"},
      // Tools read the directive on over the next line: which of its tokens
      // touch is the directive's text, kept where the layout keeps that line
      // whole or breaks it.
      {"a timescale read on over touching tokens", "`timescale\v\rfinal`\r", "`timescale\v\rfinal`\r"},
      {"a define read on over tokens the layout puts on lines of their own", "`define A \\x\r` `\r",
       "`define A \\x\r` \r`\r", false},
      // The layout breaks the line between the two items (of any line, when
      // it copies both: a line it does not lay out; left as it is).
      {"a keyword before a blank", "module m;\r  int   a;\rendmodule module n;\rendmodule\r",
       "module m;\r  int a;\rendmodule\r\nmodule n;\rendmodule\r", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto whole = format_file(k.text, kOptions);
    ASSERT_TRUE(whole.ok()) << whole.error().display();
    EXPECT_EQ(whole.value(), k.formatted);
    expect_read_alike(k.text, whole.value());
    const auto again = format_file(whole.value(), kOptions);
    ASSERT_TRUE(again.ok()) << again.error().display();
    EXPECT_EQ(again.value(), whole.value());

    const auto lines = static_cast<std::uint32_t>(lines_of(k.text).size());
    const LineRange every{1, lines};
    const auto all = format_lines(k.text, kOptions, std::span(&every, 1));
    ASSERT_TRUE(all.ok()) << all.error().display();
    EXPECT_EQ(all.value(), k.formatted);
    const LineRange every_after{1, static_cast<std::uint32_t>(lines_of(all.value()).size())};
    const auto all_again = format_lines(all.value(), kOptions, std::span(&every_after, 1));
    ASSERT_TRUE(all_again.ok()) << all_again.error().display();
    EXPECT_EQ(all_again.value(), all.value());

    for (std::uint32_t line = 1; line <= lines; ++line) {
      SCOPED_TRACE(line);
      const LineRange one{line, line};
      const auto got = format_lines(k.text, kOptions, std::span(&one, 1));
      if (line == k.refused_line) {
        ASSERT_FALSE(got.ok()) << ::testing::PrintToString(got.value());
        const std::string said = got.error().display();
        EXPECT_TRUE(said.starts_with("verification failed: to tools that delete a lone carriage return"))
            << said;
        EXPECT_NE(said.find(k.place), std::string::npos) << said;
        continue;
      }
      ASSERT_TRUE(got.ok()) << got.error().display();
      expect_read_alike(k.text, got.value());
      const auto got_again = format_lines(got.value(), kOptions, std::span(&one, 1));
      ASSERT_TRUE(got_again.ok()) << got_again.error().display();
      EXPECT_EQ(got_again.value(), got.value());
      if (!k.each_line) continue;
      std::vector<std::string> want = lines_of(k.text);
      want[line - 1] = lines_of(got.value())[line - 1];
      EXPECT_EQ(lines_of(got.value()), want);
    }
  }
}

// Texts whose directive line tools read on past a lone "\r", with blanks
// on both sides of it: the whole file formats (its lines alone may be
// refused), reads alike and converges.
TEST(LoneCarriageReturns, KeepTheBlanksAroundALineEndInsideADirectiveLine) {
  for (const std::string text : {"``include\v\r `", "`define A \\x\v\r `\r", "`define A \\x\t\r\t`\r"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto whole = format_file(text, kOptions);
    ASSERT_TRUE(whole.ok()) << whole.error().display();
    expect_read_alike(text, whole.value());
    const auto again = format_file(whole.value(), kOptions);
    ASSERT_TRUE(again.ok()) << again.error().display();
    EXPECT_EQ(again.value(), whole.value());
  }
}

// Every corpus file with its line ends written three ways: all lone "\r"s;
// lone "\r"s and "\r\n"s by turns; every twentieth a lone "\r" among "\n"s.
// A text that tools read as editors do (no lone "\r" joins two tokens or
// carries a comment or directive on) is formatted, and formatting the
// result gives it back; a refused one is a text that tools read otherwise.
TEST(LoneCarriageReturns, CorpusTextsFormatAndConverge) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  std::size_t formatted = 0;
  std::size_t failed = 0;
  for (const auto& path : files) {
    const std::string lf = tarvek_testing::read(path);
    if (lf.find('\r') != std::string::npos) continue;
    for (int way = 0; way < 3; ++way) {
      std::string text;
      std::size_t line = 0;
      for (const char c : lf) {
        if (c != '\n') {
          text += c;
        } else if (way == 0) {
          text += '\r';
        } else if (way == 1) {
          text += ++line % 2 == 1 ? "\r" : "\r\n";
        } else {
          text += ++line % 20 == 0 ? "\r" : "\n";
        }
      }
      SCOPED_TRACE(path.string() + ", way " + std::to_string(way));
      const auto got = format_file(text, kOptions);
      if (!got.ok()) {
        if (std::holds_alternative<vlog_parser::Error>(got.error().kind)) continue;
        const std::string editors = vlog_parser::line_ends::with_lf(text, true);
        if (tool_reading::same_tokens(text, editors) && !tool_reading::first_difference(text, editors)) {
          ADD_FAILURE() << got.error().display();
          if (++failed >= 5) return;  // a few files say enough
        }
        continue;
      }
      ++formatted;
      const auto again = format_file(got.value(), kOptions);
      ASSERT_TRUE(again.ok()) << again.error().display();
      ASSERT_EQ(again.value(), got.value());
    }
  }
  std::printf("lone carriage return texts formatted: %zu\n", formatted);
  EXPECT_GT(formatted, 0u);
}

}  // namespace lone_crs_test
}  // namespace vlog_formatter::format
