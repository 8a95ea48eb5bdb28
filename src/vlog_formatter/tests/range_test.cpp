// Range formatting: the planner's decisions over selected lines, their
// replay on a changed text, the merging of kept regions, golden tables under
// tests/fixtures/format/*.ranges and seeded random selections over the
// real-world corpus.
//
// A .ranges file holds cases like the .golden tables, with the selected
// lines in the header ("lines 2-3, 5"):
//
//   ### name | lines 2-3, 5 | width 40 | indent 4
//   input lines
//   ---
//   expected lines
//
// Set TARVEK_UPDATE_GOLDENS=1 to rewrite the expected texts.

#include "vlog_formatter/internal/range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/overloaded.h"
#include "testing/corpus.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_formatter::range {
namespace range_test {

namespace ast = vlog_parser::ast;
namespace fs = std::filesystem;
using vlog_parser::line_index::LineIndex;

std::string pick_name(const Pick& p) {
  return std::visit(
      support::overloaded{
          [](const pick::Keep&) { return std::string("K"); },
          [](const pick::Format&) { return std::string("F"); },
          [](const pick::Split& s) { return std::string("S") + (s.head ? "h" : "") + (s.end ? "e" : ""); },
      },
      p);
}

std::string pick_names(const std::vector<Pick>& picks) {
  std::string out;
  for (const Pick& p : picks) out += (out.empty() ? "" : " ") + pick_name(p);
  return out;
}

// A parsed text kept alive with the views into it.
struct Parsed {
  std::shared_ptr<const std::string> text;
  ast::SourceFile file;
};

Parsed parse(const std::string& text) {
  auto source = std::make_shared<const std::string>(text);
  auto parsed = vlog_parser::parse_source(source);
  EXPECT_TRUE(parsed.ok()) << text;
  if (!parsed.ok()) return {source, {}};
  return {source, std::move(parsed).value()};
}

// A planner over `parsed` that has walked the whole file.
Planner walked(const Parsed& parsed, Mode mode, bool* touched = nullptr) {
  Planner planner(LineIndex(*parsed.text), fence::collect(*parsed.text, parsed.file), *parsed.text,
                  std::move(mode));
  bool any = planner.scope(parsed.file.items.span(), parsed.file.comments.span());
  if (touched != nullptr) *touched = any;
  return planner;
}

std::vector<Pick> record(const std::string& text, std::vector<LineRange> lines) {
  return walked(parse(text), Record{std::move(lines)}).picks();
}

// The slices of the regions, in order, each in brackets.
std::string slices(std::string_view text, const std::vector<fence::Region>& regions) {
  std::string out;
  for (const fence::Region& r : regions) {
    out += "[" + std::string(text.substr(r.start, r.end - r.start)) + "]";
    if (r.anchor != r.start) out += "@" + std::string(text.substr(r.anchor, 4));
  }
  return out;
}

TEST(OwnLineStart, Table) {
  struct Case {
    const char* text;
    std::uint32_t offset;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"abc", 0, 0},
      {"  abc", 2, 0},
      {"x abc", 2, std::nullopt},
      {"x\n\t abc", 4, 2},
      {"x\n", 2, 2},
      {"x\r\n abc", 4, 3},  // only a line feed ends a line
      {"\xC2\xA0"
       "abc",
       2, 0},  // no-break space is white space
      {"x\n\xC2\xA0y abc", 6, std::nullopt},
      {"abc", 9, std::nullopt},  // past the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" at " << c.offset);
    EXPECT_EQ(own_line_start(c.text, c.offset), c.expected);
  }
}

TEST(Normalize, Table) {
  using R = fence::Region;
  struct Case {
    const char* name;
    std::vector<R> input;
    std::vector<R> expected;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"apart, sorted by start", {{20, 20, 30}, {0, 0, 10}}, {{0, 0, 10}, {20, 20, 30}}},
      {"touching stay apart", {{0, 0, 10}, {10, 10, 20}}, {{0, 0, 10}, {10, 10, 20}}},
      {"same start: one with the larger end", {{2, 0, 10}, {2, 0, 25}}, {{2, 0, 25}}},
      {"overlap takes the smaller anchor", {{8, 8, 30}, {3, 0, 10}}, {{3, 0, 30}}},
      {"inner region swallowed", {{12, 10, 14}, {0, 0, 40}}, {{0, 0, 40}}},
      {"chain of overlaps", {{0, 0, 10}, {5, 5, 15}, {14, 14, 20}, {21, 21, 22}}, {{0, 0, 20}, {21, 21, 22}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalize(c.input), c.expected);
  }
}

// Picks in visiting order: an item, then the items of its body, then the
// body's end comments; K keep, F format, S split (h: head laid out, e: end).
TEST(PlannerRecord, Decisions) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<LineRange> lines;
    std::string picks;
  };
  const std::string module = "module m;\n  wire a;\n  wire b;\nendmodule\n";
  const std::string package = "package p;\n  parameter A = 1;\n  parameter B = 2;\nendpackage\n";
  const Case cases[] = {
      {"one line of three", "wire a;\nwire b;\nwire c;\n", {{2, 2}}, "K F K"},
      {"nothing selected", "wire a;\nwire b;\n", {{7, 9}}, "K K"},
      {"two ranges", "wire a;\nwire b;\nwire c;\nwire d;\n", {{1, 1}, {3, 3}}, "F K F K"},
      {"any line of an item", "wire a,\n  b;\nwire c;\n", {{2, 2}}, "F K"},
      {"same-line comment belongs to the item", "wire a; /* x\n */\nwire b;\n", {{2, 2}}, "F K"},
      {"leading comment belongs to the item", "wire a;\n// about b\nwire b;\n", {{2, 2}}, "K F"},
      {"module header line", module, {{1, 1}}, "Sh K K"},
      {"module body line", module, {{2, 2}}, "S F K"},
      {"endmodule line", module, {{4, 4}}, "Se K K"},
      {"whole module", module, {{1, 4}}, "She F F"},
      {"module untouched", module, {{5, 5}}, "K K K"},
      {"file header comment is part of the head", "// header\n" + module, {{1, 1}}, "Sh K K"},
      {"module on one line", "module m; wire a; endmodule\nwire z;\n", {{1, 1}}, "F F K"},
      {"body starts on the header line", "module m; wire a;\n  wire b;\nendmodule\n", {{3, 3}}, "F K K"},
      {"endmodule after the last item", "module m;\n  wire a; endmodule\n", {{2, 2}}, "F F"},
      {"module after an item on its line", "wire z; module m;\n  wire a;\nendmodule\n", {{3, 3}}, "K F K"},
      {"comment before endmodule", "module m;\n  wire a;\n  // note\nendmodule\n", {{3, 3}}, "S K F"},
      {"module with only a comment", "module m;\n  // note\nendmodule\n", {{2, 2}}, "S F"},
      {"empty module cannot split", "module m;\nendmodule\n", {{2, 2}}, "F"},
      {"package body line", package, {{3, 3}}, "S K F"},
      {"interface head", "interface i;\n  logic a;\nendinterface\n", {{1, 1}}, "Sh K"},
      {"nested module keeps its own split",
       "module o;\n  module i;\n    wire a;\n  endmodule\nendmodule\n",
       {{3, 3}},
       "S S F"},
      {"class body line", "class c;\n  int a;\n  int b;\nendclass\n", {{2, 2}}, "S F K"},
      {"class header line", "class c;\n  int a;\nendclass\n", {{1, 1}}, "Sh K"},
      {"class nested in a package",
       "package p;\n  class c;\n    int a;\n    int b;\n  endclass\nendpackage\n",
       {{4, 4}},
       "S S K F"},
      {"comment at the end of the file", "wire a;\n// end\n", {{2, 2}}, "K F"},
      {"item in a format-off region", "// tarvek: off\nwire   a;\n// tarvek: on\nwire b;\n", {{2, 2}}, "K K"},
      {"item after the region", "// tarvek: off\nwire   a;\n// tarvek: on\nwire b;\n", {{4, 4}}, "K F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string("\n") + c.text);
    EXPECT_EQ(pick_names(record(c.text, c.lines)), c.picks);
  }
}

TEST(PlannerRecord, ReportsWhetherAnythingIsLaidOut) {
  struct Case {
    std::string text;
    std::vector<LineRange> lines;
    bool touched;
  };
  const Case cases[] = {
      {"wire a;\n", {{1, 1}}, true},
      {"wire a;\n", {{2, 2}}, false},
      {"module m;\n  wire a;\nendmodule\n", {{2, 2}}, true},
      {"wire a;\n// end\n", {{2, 2}}, true},
      {"// tarvek: off\nwire a;\n// tarvek: on\n", {{2, 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool touched = false;
    walked(parse(c.text), Record{c.lines}, &touched);
    EXPECT_EQ(touched, c.touched);
  }
}

// Kept runs start at the line start of their first item (its leading
// comments included) and end after the same-line comments of their last.
TEST(PlannerRecord, KeepRuns) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<LineRange> lines;
    std::string regions;
  };
  const Case cases[] = {
      {"blank lines inside a run stay",
       "wire a;\n\n\nwire b; // c\nwire c;\n  wire d;\n",
       {{5, 5}},
       "[wire a;\n\n\nwire b; // c][  wire d;]@wire"},
      {"leading comment opens the run",
       "wire z;\n  // lead\n  wire a;\nwire b;\n",
       {{1, 1}},
       "[  // lead\n  wire a;\nwire b;]@// l"},
      {"item after text on its line", "wire z,\n  y; wire a;\nwire b;\n", {{1, 1}}, "[wire a;\nwire b;]"},
      {"end comments join the run", "wire a;\n// one\n\n// two\n", {{1, 1}}, "[// one\n\n// two]"},
      {"a laid-out comment cuts the run", "wire a;\n// one\n// two\n", {{2, 2}}, "[wire a;][// two]"},
      {"split module: runs of its body",
       "module m;\n  wire a;\n  wire b;\n  wire c;\nendmodule\n",
       {{3, 3}},
       "[  wire a;]@wire[  wire c;]@wire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string("\n") + c.text);
    Parsed parsed = parse(c.text);
    Planner planner = walked(parsed, Record{c.lines});
    EXPECT_EQ(slices(*parsed.text, normalize(planner.keep())), c.regions);
  }
}

TEST(PlannerRecord, SplitRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<LineRange> lines;
    std::string head;  // as "keep:text"
    std::string end;
  };
  const Case cases[] = {
      {"head laid out, end kept",
       "module m;\n  wire a;\nendmodule\n",
       {{1, 1}},
       "fmt:module m;",
       "keep:endmodule"},
      {"head with its comments and blank lines",
       "// header\n\n/* more */\nmodule m (\n  input a\n);\n\n  wire b;\nendmodule : m // done\n",
       {{8, 8}},
       "keep:// header\n\n/* more */\nmodule m (\n  input a\n);",
       "keep:endmodule : m // done"},
      {"indented nested end",
       "module o;\n  module i;\n    wire a;\n  endmodule\nendmodule\n",
       {{4, 4}},
       "keep:  module i;|keep:module o;",
       "fmt:  endmodule|keep:endmodule"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string("\n") + c.text);
    Parsed parsed = parse(c.text);
    Planner planner = walked(parsed, Record{c.lines});
    std::string head;
    std::string end;
    for (const Split& s : planner.splits()) {
      const std::string_view t = *parsed.text;
      head += (head.empty() ? "" : "|") + std::string(s.keep_head ? "keep:" : "fmt:") +
              std::string(t.substr(s.head_start, s.head_end - s.head_start));
      end += (end.empty() ? "" : "|") + std::string(s.keep_end ? "keep:" : "fmt:") +
             std::string(t.substr(s.end_start, s.end_end - s.end_start));
      const auto* item = &parsed.file.items[0];
      if (s.item_start != item->range.start) {
        EXPECT_EQ(s.item_start, ast::get_if<ast::item::Module>(item->kind)->items[0].range.start);
      }
    }
    EXPECT_EQ(head, c.head);
    EXPECT_EQ(end, c.end);
  }
}

TEST(PlannerReplay, FollowsPicksByOrdinal) {
  const std::string text = "wire a;\nwire b;\nwire c;\n";
  Parsed parsed = parse(text);
  // Shorter than the item list: the items past its end are kept.
  Planner planner = walked(parsed, Replay{{pick::Keep{}, pick::Format{}}});
  EXPECT_TRUE(planner.picks().empty());
  EXPECT_EQ(slices(text, normalize(planner.keep())), "[wire a;][wire c;]");
  // Replay ignores format-off regions and the lines: the picks alone decide.
  const std::string fenced = "// tarvek: off\nwire   a;\n// tarvek: on\nwire b;\n";
  Planner off = walked(parse(fenced), Replay{{pick::Format{}, pick::Keep{}}});
  EXPECT_EQ(slices(fenced, off.keep()), "[// tarvek: on\nwire b;]");
}

TEST(PlannerReplay, SplitBecomesFormatWhenTheScopeCannotSplit) {
  const std::vector<Pick> recorded = record("module m;\n  wire a;\nendmodule\n", {{1, 1}});
  ASSERT_EQ(pick_names(recorded), "Sh K");
  struct Case {
    const char* name;
    std::string text;
    std::size_t splits;
    std::string regions;
  };
  const Case cases[] = {
      {"still splits", "module m;\n\n  wire a;\nendmodule\n", 1, "[  wire a;]@wire"},
      {"now on one line", "module m; wire a; endmodule\n", 0, "[wire a;]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Planner planner = walked(parse(c.text), Replay{recorded});
    EXPECT_EQ(planner.splits().size(), c.splits);
    EXPECT_EQ(slices(c.text, normalize(planner.keep())), c.regions);
  }
}

// ---- The range pipeline -------------------------------------------------------------------

// Sorted and merged as the server merges selections: ranges that touch join.
std::vector<LineRange> merged(std::vector<LineRange> lines) {
  std::sort(lines.begin(), lines.end());
  std::vector<LineRange> out;
  for (const LineRange& r : lines) {
    if (!out.empty() && r.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// The range pipeline over the selection, sorted and merged as callers give
// it: the first output, or why it failed.
support::Result<std::string, std::string> format_range(const std::string& text, std::vector<LineRange> lines,
                                                       const format::Options& options) {
  const std::vector<LineRange> selection = merged(std::move(lines));
  auto got = format::format_lines(text, options, selection);
  if (!got.ok()) return support::fail(got.error().display());
  return std::move(got).value();
}

struct RangeCase {
  std::string header;
  std::string name;
  std::vector<LineRange> lines;
  format::Options options{80, 2};
  std::string input;
  std::string expected;
};

std::string trimmed(std::string s) {
  s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void read_header(RangeCase& c) {
  std::istringstream parts(c.header.substr(3));
  std::string part;
  for (int i = 0; std::getline(parts, part, '|'); ++i) {
    std::istringstream words(part);
    std::string key;
    words >> key;
    if (i == 0) {
      c.name = trimmed(part);
    } else if (key == "width") {
      words >> c.options.width;
    } else if (key == "indent") {
      words >> c.options.indent;
    } else if (key == "lines") {
      std::string range;
      while (std::getline(words >> std::ws, range, ',')) {
        const std::size_t dash = range.find('-');
        const std::uint32_t first = std::stoul(range);
        c.lines.push_back({first, dash == std::string::npos ? first : std::stoul(range.substr(dash + 1))});
      }
    }
  }
}

std::string joined(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::vector<RangeCase> read_cases(const std::string& text) {
  std::vector<RangeCase> cases;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> part[2];
  bool expected = false;
  auto finish = [&] {
    if (cases.empty()) return;
    cases.back().input = joined(std::move(part[0]));
    cases.back().expected = joined(std::move(part[1]));
    part[0].clear();
    part[1].clear();
    expected = false;
  };
  while (std::getline(in, line)) {
    if (line.starts_with("###")) {
      finish();
      cases.push_back(RangeCase{line, "", {}, {80, 2}, "", ""});
      read_header(cases.back());
    } else if (!cases.empty() && !expected && line == "---") {
      expected = true;
    } else if (!cases.empty()) {
      part[expected ? 1 : 0].push_back(line);
    }
  }
  finish();
  return cases;
}

TEST(RangeGolden, EveryTable) {
  const fs::path root = fs::path(TARVEK_FIXTURES_DIR) / "format";
  const bool update = std::getenv("TARVEK_UPDATE_GOLDENS") != nullptr;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().extension() == ".ranges") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    std::vector<RangeCase> cases = read_cases(tarvek_testing::read(file));
    EXPECT_FALSE(cases.empty()) << file;
    for (RangeCase& c : cases) {
      SCOPED_TRACE(file.filename().string() + ": " + c.name + "\n" + c.input);
      ASSERT_FALSE(c.lines.empty()) << "a case names its selected lines";
      auto got = format_range(c.input, c.lines, c.options);
      ASSERT_TRUE(got.ok()) << got.error();
      if (update) {
        c.expected = got.value();
        continue;
      }
      EXPECT_EQ(got.value(), c.expected);
    }
    if (update) {
      std::string out;
      for (std::size_t i = 0; i < cases.size(); ++i) {
        out += (i > 0 ? "\n" : "") + cases[i].header + "\n" + cases[i].input + "---\n" + cases[i].expected;
      }
      std::ofstream(file, std::ios::binary) << out;
    }
  }
}

// The range pipeline decides and lays out from one parse of its input: the
// recorded picks, replayed on that same text, must keep and split exactly
// what recording did.
TEST(PlannerReplay, OnTheRecordedTextKeepsAndSplitsAsRecorded) {
  const fs::path root = fs::path(TARVEK_FIXTURES_DIR) / "format";
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().extension() != ".ranges") continue;
    for (const RangeCase& c : read_cases(tarvek_testing::read(entry.path()))) {
      SCOPED_TRACE(entry.path().filename().string() + ": " + c.name + "\n" + c.input);
      auto text = std::make_shared<const std::string>(c.input);
      auto parsed = vlog_parser::parse_source(text);
      ASSERT_TRUE(parsed.ok());
      const ast::SourceFile& file = parsed.value();
      Planner recorded(LineIndex(*text), fence::collect(*text, file), *text, Record{merged(c.lines)});
      recorded.scope(file.items.span(), file.comments.span());
      Planner replayed(LineIndex(*text), fence::collect(*text, file), *text, Replay{recorded.picks()});
      replayed.scope(file.items.span(), file.comments.span());
      EXPECT_EQ(replayed.keep(), recorded.keep());
      EXPECT_EQ(replayed.splits(), recorded.splits());
    }
  }
}

TEST(FormatLines, FailuresNameTheirCause) {
  const format::Options options{80, 2};
  const std::vector<LineRange> first_line{{1, 1}};
  auto broken = format::format_lines("module m;\n  assign = ;\nendmodule\n", options, first_line);
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(std::holds_alternative<vlog_parser::Error>(broken.error().kind)) << broken.error().display();
  // Nothing selected: the text comes back as written.
  const std::string text = "module m;\nassign a=b;\nendmodule\n";
  auto none = format::format_lines(text, options, {});
  ASSERT_TRUE(none.ok()) << none.error().display();
  EXPECT_EQ(none.value(), text);
}

// Lines are an editor's: a lone "\r" ends one. A comment that one ends is
// kept as written when its item is not laid out, and so is that "\r" when
// it is (tools that end lines at "\n" alone read on past it).
TEST(FormatLines, LinesEndAtLoneCarriageReturnsAsInAnEditor) {
  const format::Options options{80, 2};
  const std::string text = "module m;\n  // note\rassign   b = c;\n  wire   w;\nendmodule\n";
  const std::vector<LineRange> wire_line{{4, 4}};
  auto kept = format::format_lines(text, options, wire_line);
  ASSERT_TRUE(kept.ok()) << kept.error().display();
  EXPECT_EQ(kept.value(), "module m;\n  // note\rassign   b = c;\n  wire w;\nendmodule\n");
  const std::vector<LineRange> assign_line{{3, 3}};
  auto laid = format::format_lines(text, options, assign_line);
  ASSERT_TRUE(laid.ok()) << laid.error().display();
  EXPECT_EQ(laid.value(), "module m;\n  // note\r  assign b = c;\n  wire   w;\nendmodule\n");
  // Lone carriage returns throughout: the same lines as with line feeds.
  const std::string cr = "wire   a ;\rwire   b ;\rwire   c ;\r";
  const std::vector<LineRange> second{{2, 2}};
  auto styled = format::format_lines(cr, options, second);
  ASSERT_TRUE(styled.ok()) << styled.error().display();
  EXPECT_EQ(styled.value(), "wire   a ;\rwire b;\rwire   c ;\r");
}

// Code after a directive on its line, every line ending in "\r\n": each
// one-line range lays out as in the same text with line feeds alone, as
// tools read the directive where the lexer ends it.
TEST(FormatLines, CodeAfterADirectiveOnItsLineInACarriageReturnLineFeedFile) {
  const format::Options options{80, 2};
  const auto crlf = [](std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  for (const std::string lf :
       {"`include \"d.svh\" module t2; endmodule\nmodule t;\n      wire   u;\nendmodule\n",
        "module t;\n`ifndef X int   v = 7; `endif\n      wire   u;\nendmodule\n"}) {
    for (std::uint32_t line = 1; line <= 4; ++line) {
      SCOPED_TRACE(lf + " line " + std::to_string(line));
      const std::vector<LineRange> one{{line, line}};
      auto with_lf = format::format_lines(lf, options, one);
      ASSERT_TRUE(with_lf.ok()) << with_lf.error().display();
      auto with_crlf = format::format_lines(crlf(lf), options, one);
      ASSERT_TRUE(with_crlf.ok()) << with_crlf.error().display();
      EXPECT_EQ(with_crlf.value(), crlf(with_lf.value()));
    }
  }
}

// A "\r" before a "\r\n", or after a "\n", ends a line of its own, an
// empty one: the lines after it are selected as an editor counts them, and
// it stays as written, as every line end the layout keeps does. A lone "\r"
// inside a string or a comment stays as written, and so does one that ends
// a line comment with more on its line.
TEST(FormatLines, EveryEditorLineStaysALine) {
  const format::Options options{80, 2};
  const struct {
    std::string text;
    LineRange lines;
    std::string want;
  } cases[] = {
      {"wire   a ;\r\r\nwire   b ;\r\n", {3, 3}, "wire   a ;\r\r\nwire b;\r\n"},
      {"wire   a ;\r\r\nwire   b ;\r\n", {1, 1}, "wire a;\r\r\nwire   b ;\r\n"},
      {"wire   a ;\r\r\r\nwire   b ;\r\n", {4, 4}, "wire   a ;\r\r\r\nwire b;\r\n"},
      {"wire   a ;\n\rwire   b ;\n", {3, 3}, "wire   a ;\n\rwire b;\n"},
      {"wire   a ;\n\rwire   b ;\n", {2, 2}, "wire   a ;\n\rwire   b ;\n"},
      {"wire   a ;\rwire   b ;\n", {2, 2}, "wire   a ;\rwire b;\n"},
      {"module m;\n  initial   $display(\"a\rb\");\n  wire   w ;\nendmodule\n",
       {4, 4},
       "module m;\n  initial   $display(\"a\rb\");\n  wire w;\nendmodule\n"},
      {"module m;\n  initial   $display(\"a\rb\");\n  wire   w ;\nendmodule\n",
       {3, 3},
       "module m;\n  initial $display(\"a\rb\");\n  wire   w ;\nendmodule\n"},
      // inside the second of the comments that lead a token
      {"/* x */\n/* a\rb */\nwire   a ;\n", {4, 4}, "/* x */\n/* a\rb */\nwire a;\n"},
      {"  // note\r  // verilator lint_off WIDTH\n  // note\r  // verilator lint_off WIDTH\n",
       {1, 2},
       "// note\r// verilator lint_off WIDTH\n  // note\r  // verilator lint_off WIDTH\n"},
  };
  for (const auto& c : cases) {
    const std::vector<LineRange> lines{c.lines};
    auto got = format::format_lines(c.text, options, lines);
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().display();
    EXPECT_EQ(got.value(), c.want) << c.text;
  }
}

// The spans of the items a replay lays out whole: Format picks, and split
// scopes whose head has no layout of its own. What lies inside them may change.
struct LaidOut {
  const std::vector<Pick>& picks;
  const format::Fmt& fmt;
  std::size_t ordinal = 0;
  std::vector<fence::Region> spans;

  void scope(std::span<const ast::Item> items, std::size_t comments) {
    for (const ast::Item& item : items) {
      const Pick pick = ordinal < picks.size() ? picks[ordinal] : Pick{pick::Keep{}};
      ++ordinal;
      if (const auto* m = ast::get_if<ast::item::Module>(item.kind))
        scope(m->items.span(), m->end_comments.size());
      if (const auto* p = ast::get_if<ast::item::Package>(item.kind))
        scope(p->items.span(), p->end_comments.size());
      if (const auto* c = ast::get_if<ast::item::Class>(item.kind))
        scope(c->items.span(), c->end_comments.size());
      const bool whole = std::holds_alternative<pick::Format>(pick) ||
                         (std::holds_alternative<pick::Split>(pick) && !fmt.split_scope(item, 0));
      if (!whole) continue;
      std::uint32_t start = item.range.start;
      for (const ast::Comment& c : item.meta.leading()) start = std::min(start, c.start);
      spans.push_back({start, start, fence::with_trailing_comments(fmt.text(), item.range.end)});
    }
    ordinal += comments;
  }
  bool inside(const fence::Region& r) const {
    return std::any_of(spans.begin(), spans.end(),
                       [&](const fence::Region& s) { return s.start <= r.start && r.start < s.end; });
  }
};

// The stretches a replay on `text` copies verbatim and that lie outside
// every item laid out whole, sorted, none inside another.
std::vector<std::string_view> kept_texts(std::string_view text, const ast::SourceFile& file,
                                         const std::vector<Pick>& picks) {
  std::vector<fence::Region> fences = fence::collect(text, file);
  Planner planner(LineIndex(text), fences, text, Replay{picks});
  planner.scope(file.items.span(), file.comments.span());
  std::vector<fence::Region> regions = planner.keep();
  regions.insert(regions.end(), fences.begin(), fences.end());
  regions = normalize(std::move(regions));
  std::vector<fence::Region> pieces = regions;
  for (const Split& s : planner.splits()) {
    if (s.keep_head) pieces.push_back({s.head_start, s.head_start, s.head_end});
    if (s.keep_end) pieces.push_back({s.end_start, s.end_start, s.end_end});
  }
  // The layout's state as format_selected builds it, to ask which splits it lays out whole.
  doc::Arena arena;
  format::Fmt fmt(text, regions, format::Options{100, 2}, arena, planner.splits());
  LaidOut laid_out{picks, fmt, 0, {}};
  laid_out.scope(file.items.span(), file.comments.size());
  std::vector<std::string_view> out;
  for (const fence::Region& r : normalize(std::move(pieces))) {
    if (!laid_out.inside(r)) out.push_back(text.substr(r.start, r.end - r.start));
  }
  return out;
}

TEST(RangeCorpus, SeededSelectionsKeepEverythingElse) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  constexpr int kSelectionsPerFile = 4;
  const format::Options options{100, 2};
  std::mt19937 random(28);
  std::size_t formatted = 0;
  std::size_t failed = 0;
  std::size_t unformattable = 0;
  for (const auto& path : files) {
    const std::string source = tarvek_testing::read(path);
    auto text = std::make_shared<const std::string>(source);
    auto parsed = vlog_parser::parse_source(text);
    if (!parsed.ok()) continue;
    // A layout that fails the whole file fails its selections too; the whole-file corpus test reports it.
    if (!format::format_file(source, options).ok()) {
      ++unformattable;
      continue;
    }
    const auto line_count = static_cast<std::uint32_t>(LineIndex(source).line_starts().size());
    for (int i = 0; i < kSelectionsPerFile; ++i) {
      std::vector<LineRange> lines;
      const std::uint32_t count = 1 + random() % 3;
      for (std::uint32_t r = 0; r < count; ++r) {
        const std::uint32_t first = 1 + random() % line_count;
        lines.push_back({first, std::min(line_count, first + static_cast<std::uint32_t>(random() % 12))});
      }
      std::string shown;
      for (const LineRange& r : merged(lines))
        shown += " " + std::to_string(r.first) + "-" + std::to_string(r.second);
      SCOPED_TRACE(path.string() + ", lines" + shown);
      auto got = format_range(source, lines, options);
      if (!got.ok()) {
        ADD_FAILURE() << got.error();
        if (++failed >= 5) return;  // a few files say enough
        continue;
      }
      ++formatted;
      Planner planner(LineIndex(source), fence::collect(source, parsed.value()), source,
                      Record{merged(lines)});
      planner.scope(parsed.value().items.span(), parsed.value().comments.span());
      std::size_t at = 0;
      for (std::string_view kept : kept_texts(source, parsed.value(), planner.picks())) {
        const std::size_t found = got.value().find(kept, at);
        ASSERT_NE(found, std::string::npos) << "a kept stretch changed or moved:\n" << kept;
        at = found + kept.size();
      }
    }
  }
  std::printf("selections formatted: %zu, files left out as the whole file does not format: %zu\n", formatted,
              unformattable);
  EXPECT_GT(formatted, 0u);
}

}  // namespace range_test
}  // namespace vlog_formatter::range
