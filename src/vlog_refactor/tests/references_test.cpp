// The project-wide reference search: what it finds, in what order, and when
// it gives nothing so that the caller can answer from the document alone.

#include "vlog_refactor/references/references.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlog_refactor::references {
namespace references_test {

using scope::Source;

std::vector<std::string> lines(const std::optional<std::vector<ProjectOccurrence>>& found) {
  std::vector<std::string> out;
  if (!found) return {"none"};
  for (const auto& o : *found) out.push_back(fmt::format("{} {}..{}", o.path, o.range.start, o.range.end));
  return out;
}

std::uint32_t offset_of(const std::string& text, std::string_view needle, int nth = 0) {
  std::size_t at = text.find(needle);
  for (int k = 0; k < nth; ++k) at = text.find(needle, at + 1);
  return static_cast<std::uint32_t>(at);
}

// A name in the arguments of a macro invocation is a reference when it
// resolves to the declaration where the invocation stands, whether the search
// starts at the declaration or inside the arguments; a same-named signal of
// another module is not.
TEST(FindReferences, NamesInMacroArguments) {
  const std::vector<Source> sources = {
      {"rtl/defs.svh", "`define CHECK(n, e) n: assert final (e);\n"},
      {"rtl/a.sv", "module a(input logic pc);\n  `CHECK(A, pc == 1'b0)\nendmodule\n"},
      {"rtl/b.sv", "module b(input logic pc);\n  `CHECK(B, pc)\nendmodule\n"},
  };
  const std::string& a = sources[1].second;
  const std::vector<std::string> want = {"rtl/a.sv 21..23", "rtl/a.sv 38..40"};
  EXPECT_EQ(lines(find_references(sources, "rtl/a.sv", offset_of(a, "pc"), true)), want);
  EXPECT_EQ(lines(find_references(sources, "rtl/a.sv", offset_of(a, "pc", 1), true)), want);
}

TEST(FindReferences, AcrossFilesSortedByPathThenOffset) {
  // Given out of path order, and with "a-b" that sorts after "a/" by components.
  const std::vector<Source> sources = {
      {"src/z.sv", "module z;\n  cell c1();\n  cell c2();\nendmodule\n"},
      {"src/a-b.sv", "module ab;\n  cell c3();\nendmodule\n"},
      {"src/a/cell.sv", "module cell;\nendmodule\n"},
      {"src/a/other.sv", "module other;\n  // cell in a comment\nendmodule\n"},
  };
  const std::string& cell = sources[2].second;
  struct Case {
    bool declaration;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {false, {"src/a-b.sv 13..17", "src/z.sv 12..16", "src/z.sv 25..29"}},
      {true, {"src/a/cell.sv 7..11", "src/a-b.sv 13..17", "src/z.sv 12..16", "src/z.sv 25..29"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines(find_references(sources, "src/a/cell.sv", offset_of(cell, "cell"), c.declaration)),
              c.want)
        << c.declaration;
  }
  // From a use: the same answer, with a cache as the server keeps one.
  scope::Cache cache;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(
        lines(find_references(sources, "src/z.sv", offset_of(sources[0].second, "cell", 1), false, &cache)),
        cases[0].want);
  }
}

TEST(FindReferences, NothingWhenThePositionCannotBeLocated) {
  const std::vector<Source> sources = {
      {"a.sv", "module twin;\nendmodule\n"},
      {"b.sv", "module twin;\nendmodule\n"},
      {"c.sv", "module c;\n  twin t();\n  logic s;\nendmodule\n"},
  };
  struct Case {
    std::string path;
    std::uint32_t offset;
  };
  const Case cases[] = {
      {"c.sv", offset_of(sources[2].second, "twin")},    // several declarations
      {"a.sv", offset_of(sources[0].second, "twin")},    // one of them: its occurrences cannot be settled
      {"elsewhere.sv", 0},                               // outside the sources
      {"c.sv", offset_of(sources[2].second, "module")},  // a keyword
  };
  for (const Case& c : cases)
    EXPECT_FALSE(find_references(sources, c.path, c.offset, true)) << c.path << c.offset;
  // A local signal is found in its own file.
  EXPECT_EQ(lines(find_references(sources, "c.sv", offset_of(sources[2].second, "s;"), true)),
            std::vector<std::string>{"c.sv 30..31"});
}

}  // namespace references_test
}  // namespace vlog_refactor::references
