// The workspace index: file order, what is indexed for each kind of
// container, symbol search, macro look-up, broken files and determinism.

#include "vlog_semantic/workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "vlog_semantic/path_order.h"
#include "vlog_semantic/tests/workspace_fixture.h"
#include "vlog_semantic/workspace_dump.h"

namespace vlog_semantic::workspace {
namespace workspace_test {

using testing::build;
using testing::Files;
using testing::keys;

// Reduces a comparison result to -1, 0 or 1, so the cases fix its direction and not its size: 5
// gives 1 - 0 = 1, and -5 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(PathOrder, ComponentWise) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of compare_paths(a, b)
  };
  // Whole components are compared, not the joined text: `a/b` precedes `a-b` because `a` is a
  // prefix of `a-b`, although the byte `-` is smaller than `/`. Absolute paths come first.
  // Repeated and trailing slashes and an inner `.` are ignored, but a leading `.` counts as a
  // component. Bytes compare as unsigned, which puts `\xc3` after `z`.
  const Case cases[] = {
      {"a/b", "a-b", -1},  {"a//b", "a/b", 0}, {"/z", "a", -1},
      {"/a/b", "/a/b", 0}, {"a/b/", "a/b", 0}, {"a/./b", "a/b", 0},
      {"a", "a/b", -1},    {"./a", "a", -1},   {"../a", "a", -1},
      {"./a", "../a", -1}, {"a/B", "a/a", -1}, {"a/\xc3\xa9", "a/z", 1},
      {"//a", "/a", 0},    {"", "a", -1},      {"src/x.v", "src2/a.v", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compare_paths(c.a, c.b)), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    // Swapping the arguments must flip the sign and keep equal paths equal; sorting by this
    // comparison relies on that.
    EXPECT_EQ(sign(compare_paths(c.b, c.a)), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

TEST(WorkspaceIndex, FilesAreOrderedByPathAndTheFirstTextOfAPathWins) {
  const WorkspaceIndex index = build({
      {"b.v", "module in_b; endmodule"},
      {"a-b.v", "module in_a_dash_b; endmodule"},
      {"a//b.v", "module first; endmodule"},
      {"a/b.v", "module second; endmodule"},
      {"/abs/c.v", "module absolute; endmodule"},
  });
  // `a//b.v` and `a/b.v` are one path, so four files remain out of five. The earlier entry
  // supplies both the text and the spelling kept, and module `second` is not indexed at all.
  EXPECT_EQ(index.files, (std::vector<std::string>{"/abs/c.v", "a//b.v", "a-b.v", "b.v"}));
  // The define tables run parallel to the files: a file's id indexes both.
  EXPECT_EQ(index.defines.size(), index.files.size());
  EXPECT_EQ(keys(index),
            "def absolute module 0\n"
            "def first module 1\n"
            "def in_a_dash_b module 2\n"
            "def in_b module 3\n");
}

TEST(WorkspaceIndex, MembersAdmittedByContainerKind) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // Modules and interfaces admit only parameters, `localparam` included, and ports: nets,
  // variables, functions and instances stay out. Packages admit their items and enum variants, but
  // no struct fields or function arguments. Class members are filed under the bare class name, so
  // `deep` belongs to `inner`, not to a path through `outer`. Names sort by byte, which puts `W`
  // before `c`.
  const Case cases[] = {
      {"module m #(parameter P = 1) (input a, output b);\n"
       "  localparam L = 2; wire w; logic v; function f; endfunction\n  sub u();\nendmodule",
       "def m module 0\nmember m L parameter 0\nmember m P parameter 0\nmember m a port 0\nmember m b port "
       "0\n"},
      {"interface bus(input clk); logic req; endinterface", "def bus module 0\nmember bus clk port 0\n"},
      {"package p;\n  wire n; int v; parameter W = 4;\n  typedef struct { int f; } s_t;\n"
       "  typedef enum { A, B } e_t;\n  function int fn(int arg); return arg; endfunction\n  task tk; "
       "endtask\n"
       "  class c; int x; function void m(); endfunction endclass\nendpackage",
       "def p package 0\nmember c m function 0\nmember c x variable 0\n"
       "member p A enum variant 0\nmember p B enum variant 0\nmember p W parameter 0\nmember p c class 0\n"
       "member p e_t type 0\nmember p fn function 0\nmember p n net 0\nmember p s_t type 0\n"
       "member p tk task 0\nmember p v variable 0\n"},
      {"class outer; class inner; int deep; endclass int shallow; endclass",
       "def outer class 0\nmember inner deep variable 0\nmember outer inner class 0\n"
       "member outer shallow variable 0\n"},
      {"typedef struct { int f; } top_t;", "def top_t type 0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keys(build({{"f.sv", c.source}})), c.expected) << c.source;
  }
}

TEST(WorkspaceIndex, EqualNamesAcrossFilesKeepFileOrder) {
  const WorkspaceIndex index = build({
      {"z.sv", "module m(input b); endmodule\npackage p; int y; endpackage"},
      {"a.sv", "module m(input a); endmodule\npackage p; int x; endpackage"},
  });
  // Ids come from path order, so `a.sv` is file 0 though it is given second. Containers of equal
  // name are merged: `m` holds port `a` of one file and port `b` of the other.
  EXPECT_EQ(keys(index),
            "def m module 0\ndef m module 1\ndef p package 0\ndef p package 1\n"
            "member m a port 0\nmember m b port 1\nmember p x variable 0\nmember p y variable 1\n");
  ASSERT_NE(index.member("m", "b"), nullptr);
  EXPECT_EQ(index.member("m", "b")->front().file, FileId{1});
  // A missing name and a missing container both give null, never an empty list, so callers must
  // test the pointer before using it.
  EXPECT_EQ(index.member("m", "c"), nullptr);
  EXPECT_EQ(index.member("nope", "a"), nullptr);
}

TEST(WorkspaceIndex, ContainsIgnoreAsciiCase) {
  struct Case {
    const char* haystack;
    const char* needle;
    bool expected;
  };
  // Only ASCII letters fold: the two-byte letters `\xc3\xa9` and `\xc3\x89` stay different, yet
  // identical bytes still match while the `m` beside them folds. An empty needle matches
  // everything, and brackets are plain characters, not a pattern.
  const Case cases[] = {
      {"mem_ctrl", "MEM", true},
      {"mem_t", "Mem_T", true},
      {"anything", "", true},
      {"", "", true},
      {"ab", "abc", false},
      {"abc", "BC", true},
      {"abc", "bd", false},
      {"m\xc3\xa9m", "M\xc3\x89M", false},
      {"m\xc3\xa9m", "M\xc3\xa9M", true},
      {"a[b]", "[B]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contains_ignore_ascii_case(c.haystack, c.needle), c.expected)
        << '"' << c.haystack << "\" / \"" << c.needle << '"';
  }
}

// "name container file start" per result.
std::string symbols(const WorkspaceIndex& index, std::string_view query) {
  std::string out;
  for (const WorkspaceSymbol& s : index.workspace_symbols(query)) {
    out += fmt::format("{} {} {} {}\n", s.name, s.container ? *s.container : "-",
                       workspace::index(s.def->file), s.def->name_range.start);
  }
  return out;
}

TEST(WorkspaceIndex, WorkspaceSymbolsOrderAndMatch) {
  const WorkspaceIndex index = build({
      {"f1.sv", "module a; endmodule"},
      {"f0.sv",
       "package p; int a; typedef int mem_t; endpackage\nmodule a; endmodule\nmodule mem_ctrl; endmodule"},
      {"f2.sv", "module \\m\xc3\xa9m ; endmodule"},
  });
  // Order is by name, then container with none first, then file. That is why `a` in package `p` of
  // file 0 comes after the top-level `a` of file 1.
  EXPECT_EQ(symbols(index, "a"),
            "a - 0 55\n"
            "a - 1 7\n"
            "a p 0 15\n");
  EXPECT_EQ(symbols(index, "MEM"), "mem_ctrl - 0 75\nmem_t p 0 30\n");
  EXPECT_EQ(symbols(index, "M\xc3\x89M"), "");
  // An escaped identifier keeps its backslash in the index, and the query is matched anywhere
  // within the name.
  EXPECT_EQ(symbols(index, "M\xc3\xa9M"), "\\m\xc3\xa9m - 2 7\n");
  EXPECT_EQ(symbols(index, ""),
            "\\m\xc3\xa9m - 2 7\na - 0 55\na - 1 7\na p 0 15\nmem_ctrl - 0 75\nmem_t p 0 30\np - 0 8\n");
  EXPECT_EQ(symbols(index, "longer than any name"), "");
}

// With a limit only the head of the order is sorted: it must be exactly the
// head of the full list, names repeated in one container and file included.
TEST(WorkspaceIndex, WorkspaceSymbolsLimitKeepsTheHeadOfTheOrder) {
  // The nested classes `c` each declare an `a`, giving two results with the same name, container
  // and file; a limit that falls between them tests the last tie-break.
  const WorkspaceIndex index = build({
      {"f1.sv", "module a; endmodule\nclass c; int a; class c; int a; endclass endclass\n"},
      {"f0.sv", "package p; int a; typedef int b; endpackage\nmodule a(input a, b); endmodule\n"},
      {"f2.sv", "module b #(parameter a = 1); endmodule\npackage a; int b; endpackage\n"},
  });
  // The address of the definition is printed as well, so a result that reads the same but points
  // to another entry is still noticed.
  const auto show = [](const std::vector<WorkspaceSymbol>& list) {
    std::string out;
    for (const WorkspaceSymbol& s : list) {
      out += fmt::format("{} {} {} {} {}\n", s.name, s.container ? *s.container : "-",
                         workspace::index(s.def->file), s.def->name_range.start, fmt::ptr(s.def));
    }
    return out;
  };
  for (const std::string_view query : {"", "a", "B", "x"}) {
    const std::vector<WorkspaceSymbol> all = index.workspace_symbols(query);
    // Limits run from 0 to one past the full count, and the copy below is clamped to the list's
    // end. For the query `x`, which matches nothing, that leaves limits 0 and 1.
    for (std::size_t limit = 0; limit <= all.size() + 1; ++limit) {
      const std::vector<WorkspaceSymbol> head(all.begin(), all.begin() + std::min(limit, all.size()));
      EXPECT_EQ(show(index.workspace_symbols(query, limit)), show(head))
          << "query " << query << ", limit " << limit;
    }
  }
}

TEST(WorkspaceIndex, FindDefineSkipsUndefs) {
  const WorkspaceIndex index = build({
      {"b.vh", "`define W 2\n`define X 3\n"},
      {"a.vh", "`define W 1\n`undef W\n`define W(a) a\n"},
  });
  // `a.vh` sorts first and is file 0. Its table has three entries because the undef is recorded
  // beside the two defines.
  ASSERT_EQ(index.defines[0].size(), 3u);
  std::string found;
  for (const auto& [file, define] : index.find_define("W")) {
    found += fmt::format("{}:{} ", workspace::index(file), define->body);
  }
  // Every definition is returned in file order and then text order, not just the one in force: the
  // `W` with body 1 is listed despite the undef after it.
  EXPECT_EQ(found, "0:1 0:a 1:2 ");
  EXPECT_TRUE(index.find_define("w").empty());
  EXPECT_TRUE(index.find_define("Y").empty());
}

TEST(WorkspaceIndex, FileThatFailsToLexContributesWhatTheTolerantParseBuilt) {
  const WorkspaceIndex index = build({
      {"bad.v", "`define W 1\nmodule inside_bad; endmodule\n/* never closed"},
      {"good.v", "`define G 1\nmodule fine; endmodule\n"},
  });
  // A file that does not lex still takes its place, so the ids of the files after it do not shift.
  EXPECT_EQ(index.files, (std::vector<std::string>{"bad.v", "good.v"}));
  EXPECT_TRUE(index.defines[0].empty());  // no table for a text that does not lex
  EXPECT_EQ(index.defines[1].size(), 1u);
  EXPECT_EQ(keys(index), "def fine module 1\n");  // the whole bad text is one unparsed item
}

TEST(WorkspaceIndex, ShuffledInputGivesTheSameDump) {
  // Each path occurs once here, and an added entry must keep to that: for a repeated path the
  // first text wins, so the dump would depend on the shuffle.
  const Files files = {
      {"rtl/core.sv",
       "`define CORE 1\nmodule core #(parameter N = 2)(input clk); endmodule\nclass k; int q; endclass"},
      {"rtl/pkg.sv", "package pkg; typedef int word_t; int shared; endpackage"},
      {"rtl-gen/core.sv", "module core(input rst); endmodule"},
      {"/abs/top.sv", "module top; core c(.clk(1)); endmodule\n`undef CORE"},
      {"tb/tb.sv", "module tb; endmodule\npackage pkg; int other; endpackage"},
      {"bad.v", "module broken(; endmodule\nmodule after_broken; endmodule"},
      {"empty.v", ""},
  };
  const std::string expected = dump(build(files));
  // Guards against dumps that agree only because they are empty. `rtl/core.sv` is file 3, after
  // `/abs/top.sv`, `bad.v` and `empty.v`.
  EXPECT_NE(expected.find("def \"core\" 3 "), std::string::npos) << expected;
  // A fixed seed repeats the same orders on each run with the same standard library, so a failing
  // round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    Files shuffled = files;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    EXPECT_EQ(dump(build(shuffled)), expected) << "round " << round;
  }
}

TEST(WorkspaceIndex, DumpGolden) {
  const WorkspaceIndex index = build({
      {"b.sv", "package p; int v; endpackage"},
      {"a.sv", "`define MAX(a, b) ((a) > (b) ? \"a\" : b)\n`undef MAX\nmodule m(input x); endmodule"},
  });
  // Ranges of directives span the whole directive without its newline, 0..39 and 40..50, while
  // those of definitions and members span the name alone: `m` is 58..59. Quotes inside a macro
  // body are escaped in the dump.
  EXPECT_EQ(dump(index),
            "file 0 \"a.sv\"\n"
            "file 1 \"b.sv\"\n"
            "define 0 \"MAX\" 0..39 (\"a\", \"b\") \"((a) > (b) ? \\\"a\\\" : b)\"\n"
            "undef 0 \"MAX\" 40..50\n"
            "def \"m\" 0 58..59 module\n"
            "def \"p\" 1 8..9 package\n"
            "member \"m\" \"x\" 0 66..67 port\n"
            "member \"p\" \"v\" 1 15..16 variable\n");
}

}  // namespace workspace_test
}  // namespace vlog_semantic::workspace
