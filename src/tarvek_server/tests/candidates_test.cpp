#include "tarvek_server/candidates.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvek_server::candidates {
namespace {

using vlog_semantic::workspace::FileText;
using vlog_semantic::workspace::WorkspaceIndex;

TEST(Candidates, NameOrder) {
  const std::vector<std::string> sorted = {"", "a_", "ABC", "Abc", "abc", "abcd", "abd", "b", "\xC3\xA9"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(name_less(sorted[i], sorted[j]), i < j) << '"' << sorted[i] << "\" vs \"" << sorted[j] << '"';
    }
  }
}

std::vector<std::string> units_of(std::vector<FileText> files) {
  const WorkspaceIndex index = WorkspaceIndex::build(files);
  std::vector<std::string> out;
  WordCache cache;
  for (const Candidate& c : build(index, {}, cache).units) {
    out.push_back(c.name + " " + c.detail + " " + std::to_string(static_cast<int>(c.kind)));
  }
  return out;
}

TEST(Candidates, UnitsCollapseByNameAndKind) {
  struct Case {
    std::string name;
    std::vector<FileText> files;
    std::vector<std::string> want;  // name, detail, kind number
  };
  const Case cases[] = {
      {"same name and kind in two files: the first",
       {{"/p/b.sv", "module m; endmodule\n"}, {"/p/a.sv", "module m; endmodule\n"}},
       {"m a.sv 0"}},
      {"another kind between keeps them all",
       {{"/p/a.sv", "module m; endmodule\n"},
        {"/p/b.sv", "package m; endpackage\n"},
        {"/p/c.sv", "module m; endmodule\n"}},
       {"m a.sv 0", "m b.sv 1", "m c.sv 0"}},
      {"members of two containers: the first container's",
       {{"/p/a.sv", "package q; typedef int t; endpackage\npackage p; typedef int t; endpackage\n"}},
       {"p a.sv 1", "q a.sv 1", "t p::t 7"}},
      {"case differs: capitals first, both kept",
       {{"/p/a.sv", "module top; endmodule\nmodule TOP; endmodule\n"}},
       {"TOP a.sv 0", "top a.sv 0"}},
      {"a path with no file name", {{"/", "module r; endmodule\n"}}, {"r the workspace 0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(units_of(c.files), c.want) << c.name;
}

TEST(Candidates, MacrosFromTheFirstFileInPathOrder) {
  const std::vector<FileText> files = {
      {"/p/b.svh", "`define W 2\n`define F(x, y) x\n`undef U\n"},
      {"/p/a.svh", "`define W 1\n`define E() 0\n`define U\n"},
  };
  const WorkspaceIndex index = WorkspaceIndex::build(files);
  const std::vector<Macro> want = {
      {"E", "`define E()"}, {"F", "`define F(x, y)"}, {"U", "`define U"}, {"W", "`define W"}};
  WordCache cache;
  EXPECT_EQ(build(index, {}, cache).macros, want);
}

TEST(Candidates, Words) {
  struct Case {
    std::string text;
    std::vector<std::string> want;  // sorted
  };
  const Case cases[] = {
      {"module Top(input a); wire b = `M(a) + $clog2(a); endmodule", {"$clog2", "a", "b", "Top"}},
      {"wire \\esc ; wire plain;", {"plain"}},
      {"module x; /* never closed", {}},
  };
  WordCache cache;
  for (const Case& c : cases) {
    const std::vector<SourceText> texts = {{"/a.sv", c.text}};
    EXPECT_EQ(build(WorkspaceIndex{}, texts, cache).words, c.want) << c.text;
  }
  // Two sources, one path given twice with another text: every word counts.
  const std::vector<SourceText> two = {
      {"/a.sv", "wire a, B;"}, {"/b.sv", "wire b, A;"}, {"/a.sv", "wire c;"}};
  EXPECT_EQ(build(WorkspaceIndex{}, two, cache).words, (std::vector<std::string>{"A", "a", "B", "b", "c"}));
}

TEST(Candidates, WordCacheLexesOnlyChangedTexts) {
  WordCache cache;
  const std::string first = "wire a;";
  const std::string* kept = cache.words("/a.sv", first).data();
  EXPECT_EQ(*kept, "a");
  cache.finish();
  EXPECT_EQ(cache.words("/a.sv", "wire a;").data(), kept) << "an unchanged text keeps its list";
  EXPECT_EQ(cache.words("/b.sv", "wire a;"), std::vector<std::string>{"a"});
  cache.finish();
  EXPECT_EQ(cache.words("/a.sv", "wire b;"), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace tarvek_server::candidates
