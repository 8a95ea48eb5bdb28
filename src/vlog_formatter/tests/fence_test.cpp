/*
 * Checks how format-off regions are recognised, measured and looked up. A region is a half-open
 * range of byte offsets plus an anchor, the offset of the "//" that opens it. The tests go from
 * classifying one comment, through collecting regions from a parsed text, to the offset helpers
 * that find a line's start, take in trailing comments and pick the region at a position.
 */
#include <gtest/gtest.h>

#include <memory>

#include "vlog_formatter/internal/fence_scan.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_formatter::fence {
namespace fence_test {

// The result has three states: false for off, true for on, and no value for a comment that is no
// fence. Blanks before the tag and after the word are free, but exactly one blank must follow the
// colon, case counts, and a block comment does not qualify.
TEST(Fence, FenceOf) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"// tarvek: off", false},
      {"//tarvek: off", false},
      {"//   tarvek: on \t", true},
      {"// verilog_format: off", false},
      {"// verilog_format: on", true},
      {"// tarvek:off", std::nullopt},
      {"// tarvek:  off", std::nullopt},
      {"// Tarvek: off", std::nullopt},
      {"// tarvek: OFF", std::nullopt},
      {"// tarvek: off now", std::nullopt},
      {"/* tarvek: off */", std::nullopt},
      {"// other", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(fence_of(text), expected) << text;
}

// An empty regions list means that the text must yield no region at all, not that the check is
// skipped.
struct CollectCase {
  const char* name;
  std::string text;
  std::vector<std::string> regions;  // each region's copied text
};

// In the first row the region starts at 8, the beginning of the line, while its anchor is 10,
// after the two blanks of indentation. It ends at 48, right after the closing comment and before
// its line feed.
TEST(Fence, Collect) {
  const CollectCase cases[] = {
      {"off and on at file level",
       "wire a;\n  // tarvek: off\nwire   b;\n// tarvek: on\nwire c;\n",
       {"  // tarvek: off\nwire   b;\n// tarvek: on"}},
      {"unclosed runs to the last item and its same-line comments",
       "wire a;\n// tarvek: off\nwire b; /* x */ // t\n",
       {"// tarvek: off\nwire b; /* x */ // t"}},
      {"unclosed runs to the last comment of the file",
       "// tarvek: off\nwire b;\n// last\n",
       {"// tarvek: off\nwire b;\n// last"}},
      {"unclosed in a module stops before endmodule",
       "module m;\n  wire x;\n  // verilog_format: off\n  wire a;\n  // end c\nendmodule\n",
       {"  // verilog_format: off\n  wire a;\n  // end c"}},
      {"a second off keeps the first start",
       "// tarvek: off\nwire a;\n// tarvek: off\nwire b;\n// tarvek: on\nwire c;\n",
       {"// tarvek: off\nwire a;\n// tarvek: off\nwire b;\n// tarvek: on"}},
      {"on without off", "// tarvek: on\nwire a;\n", {}},
      {"off after code is not a fence", "wire a; // tarvek: off\nwire b;\n", {}},
      {"code before the off comment on its line", "wire a; /* x */ // tarvek: off\nwire b;\n", {}},
      {"a region inside a region vanishes",
       "// tarvek: off\nmodule m;\n// tarvek: off\nwire a;\n// tarvek: on\nendmodule\n// tarvek: on\n",
       {"// tarvek: off\nmodule m;\n// tarvek: off\nwire a;\n// tarvek: on\nendmodule\n// tarvek: on"}},
      {"generate region",
       "module m;\ngenerate\n// tarvek: off\nwire a;\nendgenerate\nendmodule\n",
       {"// tarvek: off\nwire a;"}},
      {"generate if block and else chain",
       "module m;\nif (1) begin\n// tarvek: off\nwire a;\n// tarvek: on\nend else if (2) begin\n// tarvek: "
       "off\nwire "
       "b;\nend\nendmodule\n",
       {"// tarvek: off\nwire a;\n// tarvek: on", "// tarvek: off\nwire b;"}},
      {"package and generate loop body",
       "package p;\n// tarvek: off\nint a;\n// tarvek: on\nendpackage\nmodule m;\nfor (genvar i = 0; i < 2; "
       "i++) "
       "begin\n// tarvek: off\nwire w;\nend\nendmodule\n",
       {"// tarvek: off\nint a;\n// tarvek: on", "// tarvek: off\nwire w;"}},
      {"not inside functions",
       "module m;\nfunction f;\n// tarvek: off\nf = 1;\n// tarvek: on\nendfunction\nendmodule\n",
       {}},
  };
  for (const auto& c : cases) {
    // The parser gets its own shared copy of the text. Offsets in the tree still fit c.text
    // because both hold the same bytes.
    auto parsed = vlog_parser::parse_source(std::make_shared<const std::string>(c.text));
    // Stops the whole test on a parse failure, as there is no tree to collect from.
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error().display();
    std::vector<Region> found = collect(c.text, parsed.value());
    std::vector<std::string> texts;
    for (const Region& r : found) {
      // The anchor has to hit the comment itself, whereas start may lie before it to take in the
      // indentation.
      EXPECT_EQ(c.text.substr(r.anchor, 2), "//") << c.name;
      EXPECT_LE(r.start, r.anchor) << c.name;
      texts.push_back(c.text.substr(r.start, r.end - r.start));
    }
    // Comparing whole vectors also checks the number and order of the regions.
    EXPECT_EQ(texts, c.regions) << c.name;
  }
}

// If only blanks stand between the line's beginning and the offset, the beginning is returned;
// otherwise the offset comes back unchanged, as for "a x" at 2. The rows with bytes above 0x7F
// expect a multi-byte blank to be stepped over whole.
TEST(Fence, LineStart) {
  const std::tuple<const char*, std::uint32_t, std::uint32_t> cases[] = {
      {"  x", 2, 0},           {"a x", 2, 2}, {"a\n\t x", 4, 2}, {"\xC2\xA0x", 2, 0},
      {"\xE3\x80\x80x", 3, 0}, {"x", 0, 0},   {"a\n", 2, 2},
  };
  for (const auto& [text, offset, expected] : cases) EXPECT_EQ(line_start(text, offset), expected) << text;
}

// The offset moves to the end of the last complete comment on the same line, without the blanks
// after it: "a; // c  " gives 7, not 9. A line break, code or an unclosed block comment stops the
// search, and an offset past the end, 9 in "ab", comes back as it is.
TEST(Fence, WithTrailingComments) {
  const std::tuple<const char*, std::uint32_t, std::uint32_t> cases[] = {
      {"a; // c  \nb", 2, 7},
      {"a; /* x */ /* y */\n", 2, 18},
      {"a; /* x */ b", 2, 10},
      {"a;  \n// next line", 2, 2},
      {"a; /* open", 2, 2},
      {"a; /* x */ // y", 2, 15},
      {"ab", 9, 9},
  };
  for (const auto& [text, offset, expected] : cases) {
    EXPECT_EQ(with_trailing_comments(text, offset), expected) << text;
  }
}

// Lookup runs from the anchor, not from the start: offset 9 lies in the first region's range 8 to
// 20 but finds nothing. The end is exclusive, so 19 matches and 20 does not.
TEST(Fence, RegionAt) {
  const std::vector<Region> regions = {{10, 8, 20}, {30, 30, 40}};
  const std::pair<std::uint32_t, const Region*> cases[] = {
      {5, nullptr},  {9, nullptr},      {10, &regions[0]}, {19, &regions[0]},
      {20, nullptr}, {30, &regions[1]}, {39, &regions[1]}, {40, nullptr},
  };
  // Compares addresses, so the result must point into the given vector and not at a copy.
  for (const auto& [offset, expected] : cases) EXPECT_EQ(region_at(regions, offset), expected) << offset;
}

}  // namespace fence_test
}  // namespace vlog_formatter::fence
