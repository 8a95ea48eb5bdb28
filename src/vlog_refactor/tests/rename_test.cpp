#include "vlog_refactor/rename/rename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/long_chains.h"
#include "vlog_refactor/check/print.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/text_hash.h"
#include "vlog_semantic/workspace_dump.h"

namespace vlog_refactor::rename {
namespace rename_test {

using scope::Cache;
using scope::file_texts;
using scope::FileText;
using scope::Project;
using scope::Scope;
using scope::Source;

const std::vector<Source> kProject = {
    {"rtl/leaf.sv", "module leaf(input logic data);\nendmodule\n"},
    {"rtl/top.sv", "module top;\n  logic data;\n  leaf u(.data(data));\nendmodule\n"},
};

std::uint32_t at(const std::string& text, std::string_view what) {
  return static_cast<std::uint32_t>(text.find(what));
}

TEST(Rename, NewNameChecks) {
  struct Case {
    std::string to;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "a new name cannot be empty."},
      {"module", "`module` is a Verilog keyword."},
      {"9lives", "`9lives` is not a valid Verilog identifier."},
      {"a b", "`a b` is not a valid Verilog identifier."},
      {" ab", "` ab` is not a valid Verilog identifier."},
      {"ab ", "`ab ` is not a valid Verilog identifier."},
      {"`ab", "``ab` is not a valid Verilog identifier."},
      {"data", "`data` is the name it already has."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const auto r = rename(kProject, "rtl/top.sv", at(kProject[1].second, "data;"), c.to);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected);
  }
  // The position is located before the name is compared with the old one.
  const auto nothing = rename(kProject, "rtl/top.sv", 0, "data");
  ASSERT_FALSE(nothing.ok());
  EXPECT_EQ(nothing.error(), "there is no symbol to rename at this position.");
}

// A signal assigned in every branch of a long else-if ladder is renamed in
// every branch.
TEST(Rename, EveryBranchOfALongLadder) {
  constexpr std::size_t kBranches = 100000;
  const std::vector<Source> sources = {{"rtl/top.sv", tarvek_testing::procedural_ladder(kBranches)}};
  const auto r = rename(sources, "rtl/top.sv", at(sources[0].second, "y);"), "result");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->edits.size(), 1u);
  EXPECT_EQ(r->edits[0].second.size(), kBranches + 2);  // the port and every assignment
}

TEST(Rename, SignalRenameLeavesTheSameNamedPortAlone) {
  std::vector<Source> sources = kProject;
  const auto r = rename(sources, "rtl/top.sv", at(kProject[1].second, "data;"), "sample");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->edits.size(), 1u);
  EXPECT_EQ(r->edits[0].first, "rtl/top.sv");
  // Both uses of the signal, not the port name of the connection.
  EXPECT_EQ(r->edits[0].second.size(), 2u);
  EXPECT_TRUE(r->notes.empty());
}

// A member tail whose prefix nothing declares might name the renamed signal:
// each such place is named; one whose prefix is an instance of another module
// cannot, and macro bodies that are never invoked name nothing.
TEST(Rename, TailsRefuseUnlessTheirPrefixIsElsewhere) {
  const std::vector<Source> open = {
      {"rtl/top.sv", "module top;\n  logic data;\n  assign data = u.data + u.data;\nendmodule\n"},
      {"rtl/x.svh", "`define A (data)\n`define B (data)\n"},
  };
  const auto refused = rename(open, "rtl/top.sv", at(open[0].second, "data;"), "sample");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "`data` is also written at top.sv:3, where tarvek cannot tell that it names something else; the "
            "rename was abandoned.");
  std::vector<Source> settled = open;
  settled[0].second = "module top;\n  logic data;\n  sub u();\n  assign data = u.data + u.data;\nendmodule\n";
  const auto r = rename(settled, "rtl/top.sv", at(settled[0].second, "data;"), "sample");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->edits.size(), 1u);
  EXPECT_TRUE(r->notes.empty());
}

// A file that does not lex cannot be searched: when it spells the name as a
// word the rename refuses, naming its first line.
TEST(Rename, UnreadableFilesThatSpellTheNameRefuse) {
  const std::vector<Source> sources = {
      {"rtl/top.sv", "module top;\n  logic data;\n  assign data = 1'b0;\nendmodule\n"},
      {"rtl/bad.sv", "module bad;\n  wire data;\n  initial $display(\"data\n);\nendmodule\n"},
  };
  const auto r = rename(sources, "rtl/top.sv", at(sources[0].second, "data;"), "sample");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "`data` is also written at bad.sv:1, where tarvek cannot tell that it names something else; the "
            "rename was abandoned.");
}

// A method's rename follows its class's relations across files and to any
// depth, ends on a cycle of them, and refuses where it cannot tell which
// class a name means.
TEST(Rename, MethodsTiedAcrossClasses) {
  struct Case {
    std::string name;
    std::vector<Source> sources;
    std::string needle;    // in the first source, at the method renamed
    std::string expected;  // the refusal, or each edited file with its count of edits
  };
  const std::string shape =
      "package cls_pkg;\n  class shape;\n    virtual function int area(); return 0; endfunction\n"
      "  endclass\nendpackage\n";
  const std::vector<Case> cases = {
      {"a derived class in another file, its body in a header",
       {{"rtl/cls_pkg.sv", shape},
        {"rtl/sq_pkg.sv",
         "package sq_pkg;\n  class square extends cls_pkg::shape;\n    extern virtual function int area();\n"
         "  endclass\n  `include \"sq_impl.svh\"\nendpackage\n"},
        {"rtl/sq_impl.svh", "function int square::area(); return 4; endfunction\n"},
        {"rtl/top.sv",
         "module top;\n  import sq_pkg::*;\n  square q = new;\n  initial $display(\"%0d\", q.area());\n"
         "endmodule\n"}},
       "area",
       "rtl/cls_pkg.sv 1, rtl/sq_impl.svh 1, rtl/sq_pkg.sv 1, rtl/top.sv 1"},
      {"a call through a handle of the derived class written with its package",
       {{"rtl/cls_pkg.sv", shape},
        {"rtl/sq_pkg.sv",
         "package sq_pkg;\n  class square extends cls_pkg::shape;\n"
         "    virtual function int area(); return 4; endfunction\n  endclass\nendpackage\n"},
        {"rtl/top.sv",
         "module top;\n  sq_pkg::square q = new;\n  initial $display(\"%0d\", q.area());\nendmodule\n"}},
       "area",
       "rtl/cls_pkg.sv 1, rtl/sq_pkg.sv 1, rtl/top.sv 1"},
      {"classes extending each other",
       {{"rtl/loop.sv",
         "package loop_pkg;\n  class a extends b;\n    virtual function void go(); endfunction\n  endclass\n"
         "  class b extends a;\n    virtual function void go(); endfunction\n  endclass\nendpackage\n"}},
       "go",
       "rtl/loop.sv 2"},
      {"an implemented class that tarvek does not read",
       {{"rtl/box_pkg.sv",
         "package box_pkg;\n  class box implements sink_pkg::sink;\n"
         "    virtual function int area(); return 4; endfunction\n  endclass\nendpackage\n"},
        {"rtl/sink_pkg.sv", "package sink_pkg;\n  interface class sink;\n  endclass\nendpackage\n"}},
       "area",
       "`area` of the class `box` may override or implement a method of the class `sink` at sink_pkg.sv:2, "
       "which tarvek does not read; the rename was abandoned."},
      {"two classes of the base's name",
       {{"rtl/cls_pkg.sv", shape},
        {"rtl/other_pkg.sv", "package other_pkg;\n  class shape;\n  endclass\nendpackage\n"},
        {"rtl/sq_pkg.sv",
         "package sq_pkg;\n  class square extends cls_pkg::shape;\n"
         "    virtual function int area(); return 4; endfunction\n  endclass\nendpackage\n"}},
       "area",
       "two classes are named `shape`, at cls_pkg.sv:2 and other_pkg.sv:2, and tarvek cannot tell which one "
       "`area` of the class `square` relates to; the rename was abandoned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = rename(c.sources, c.sources[0].first, at(c.sources[0].second, c.needle), "surface");
    std::string got;
    if (r) {
      for (const auto& [path, edits] : r->edits)
        got += (got.empty() ? "" : ", ") + path + " " + std::to_string(edits.size());
    }
    EXPECT_EQ(r ? got : r.error(), c.expected);
  }
}

// A cache that kept earlier files must give what a cold scope gives, both for
// the rename and for the index over the edited texts.
TEST(Rename, CachedScopesMatchColdOnes) {
  Cache cache;
  std::vector<Source> sources = kProject;
  sources.emplace_back("rtl/other.sv", "module other;\n  leaf v(.data(1'b0));\nendmodule\n");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::uint32_t offset = at(sources[0].second, "leaf");
    const auto warm = rename(sources, "rtl/leaf.sv", offset, "unit", &cache);
    const auto cold = rename(sources, "rtl/leaf.sv", offset, "unit");
    ASSERT_TRUE(warm.ok() && cold.ok());
    EXPECT_EQ(warm->edits, cold->edits);
    EXPECT_EQ(warm->notes, cold->notes);

    // The edited index looks up what an index rebuilt over the edited text holds.
    Scope scope = Scope::build(sources, &cache);
    const std::vector<std::pair<std::string, std::string>> edited = {
        {"rtl/top.sv", sources[1].second + "module leaf; endmodule\n"}};
    const auto model = scope.semantics_of(edited[0].first, edited[0].second, false);
    const std::vector<std::pair<std::string_view, const vlog_semantic::Semantics*>> models = {
        {edited[0].first, model.get()}};
    const vlog_semantic::workspace::IndexOverlay overlay = scope.edited_index(models);
    const vlog_semantic::workspace::WorkspaceIndex cold_index = check::rebuilt_index(scope.sources(), edited);
    for (const auto& [name, defs] : cold_index.defs) {
      SCOPED_TRACE(name);
      ASSERT_NE(overlay.defs(name), nullptr);
      EXPECT_EQ(*overlay.defs(name), defs);
    }
    ASSERT_NE(overlay.member("leaf", "data"), nullptr);
    EXPECT_EQ(*overlay.member("leaf", "data"), *cold_index.member("leaf", "data"));
    // The next round changes one file, as an edit in the editor would.
    sources[2].second += "module extra_" + std::to_string(round) + "; leaf w(); endmodule\n";
  }
}

// A caller's index serves the scope only while it stands for the very texts:
// a text changed since it was built (an open document edited since the last
// indexing) is seen, here as a second declaration that the rename must refuse.
TEST(Rename, CallersIndexServesOnlyItsOwnTexts) {
  std::vector<Source> sources = kProject;
  sources.emplace_back("rtl/other.sv", "module other;\nendmodule\n");
  std::vector<FileText> files = file_texts(sources);
  vlog_semantic::workspace::IndexBuilder builder;
  builder.update(files);
  Cache cache;
  const std::uint32_t offset = at(sources[0].second, "leaf");
  // With the hashes a caller keeps, as the server hands them over.
  for (FileText& f : files) f.hash = vlog_semantic::workspace::hash_text(f.text);
  const auto borrowed = rename(Project{files, &builder, &cache}, "rtl/leaf.sv", offset, "unit");
  const auto cold = rename(sources, "rtl/leaf.sv", offset, "unit");
  ASSERT_TRUE(borrowed.ok() && cold.ok());
  EXPECT_EQ(borrowed->edits, cold->edits);

  sources[2].second = "module leaf;\nendmodule\n";
  files = file_texts(sources);
  const auto stale = rename(Project{files, &builder, &cache}, "rtl/leaf.sv", offset, "unit");
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), rename(sources, "rtl/leaf.sv", offset, "unit").error());
}

// One state of the project in a sequence of operations.
struct Step {
  const char* what;
  const std::vector<Source>* sources;
  bool renamed;  // else refused
};

// Renames at `offset` of `path` through one cache over each step's sources
// in turn: each answer is a cold scope's, and renames or refuses as the step
// says.
void rename_in_steps(const std::vector<Step>& steps, std::string_view path, std::uint32_t offset,
                     std::string_view to) {
  Cache cache;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const auto warm = rename(*s.sources, path, offset, to, &cache);
    const auto cold = rename(*s.sources, path, offset, to);
    ASSERT_EQ(warm.ok(), cold.ok());
    EXPECT_EQ(warm.ok(), s.renamed) << (warm.ok() ? "" : warm.error());
    if (warm.ok()) {
      EXPECT_EQ(warm->edits, cold->edits);
    } else {
      EXPECT_EQ(warm.error(), cold.error());
    }
  }
}

// What a cache keeps between operations (the sources' order, which index
// fits them, the macro definitions and include directives it read) follows
// each change of the project between them: every answer is a cold scope's.
// The loop variable is read in its own file alone unless another file
// includes that file, and the other file's tail `x.total` may name it.
TEST(Rename, CacheFollowsChangesBetweenOperations) {
  const std::string worker =
      "`define BUMP $display(1)\nclass worker;\n  task run();\n    for (int total = 0; total < 2; total++) "
      "`BUMP;\n  endtask\nendclass\n";
  const std::string user = "module u;\n  initial x.total = 1;\nendmodule\n";
  const std::vector<Source> plain = {{"rtl/m.sv", worker}, {"rtl/u.sv", user}};
  std::vector<Source> included = plain;
  included[1].second = "`include \"m.sv\"\n" + user;
  std::vector<Source> defined_elsewhere = plain;
  defined_elsewhere.emplace_back("rtl/defs.svh", "`define BUMP other++\n");
  std::vector<Source> spelled_elsewhere = defined_elsewhere;
  spelled_elsewhere[2].second = "`define BUMP total++\n";
  std::vector<Source> first_in_order = plain;
  first_in_order.emplace(first_in_order.begin(), "rtl/a.sv", "`include \"m.sv\"\n");
  const std::vector<Step> steps = {
      {"a local name", &plain, true},
      {"its file now included by another", &included, false},
      {"included no more", &plain, true},
      {"its macro defined in another file too", &defined_elsewhere, true},
      {"that definition now spelling the name", &spelled_elsewhere, false},
      {"a new file that sorts first includes it", &first_in_order, false},
      {"as at first", &plain, true},
  };
  rename_in_steps(steps, "rtl/m.sv", at(worker, "total ="), "renamed");
}

// The files a cached scope reads for a name that others can reach follow
// each text changed between operations: a tail that may name the signal,
// written into another file and taken out again, is seen each time.
TEST(Rename, CacheSeesNamesWrittenIntoOtherFiles) {
  const std::string top = "module top;\n  logic data;\n  assign data = 1'b0;\nendmodule\n";
  const std::vector<Source> before = {{"rtl/top.sv", top}, {"rtl/u.sv", "module u;\nendmodule\n"}};
  std::vector<Source> written = before;
  written[1].second = "module u;\n  initial x.data_q = 1;\n  initial x.data = 1;\nendmodule\n";
  const std::vector<Step> steps = {
      {"no other file spells it", &before, true},
      {"another file now does", &written, false},
      {"no more", &before, true},
  };
  rename_in_steps(steps, "rtl/top.sv", at(top, "data;"), "sample");
}

// A caller's index that was updated in place since an operation found it
// fitting is asked again: here it now holds a second declaration that the
// rename must not see, since the sources did not change.
TEST(Rename, CallersIndexUpdatedSinceIsCheckedAgain) {
  std::vector<Source> sources = kProject;
  sources.emplace_back("rtl/other.sv", "module other;\nendmodule\n");
  std::vector<FileText> files = file_texts(sources);
  for (FileText& f : files) f.hash = vlog_semantic::workspace::hash_text(f.text);
  vlog_semantic::workspace::IndexBuilder builder;
  builder.update(files);
  Cache cache;
  const std::uint32_t offset = at(sources[0].second, "leaf");
  const auto cold = rename(sources, "rtl/leaf.sv", offset, "unit");
  ASSERT_TRUE(cold.ok()) << cold.error();
  const auto fitting = rename(Project{files, &builder, &cache}, "rtl/leaf.sv", offset, "unit");
  ASSERT_TRUE(fitting.ok()) << fitting.error();
  EXPECT_EQ(fitting->edits, cold->edits);

  std::vector<Source> changed = sources;
  changed[2].second = "module leaf;\nendmodule\n";
  builder.update(file_texts(changed));
  const auto again = rename(Project{files, &builder, &cache}, "rtl/leaf.sv", offset, "unit");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->edits, cold->edits);
}

// However many files the operations read, the cache keeps a bounded number,
// and what it dropped is made again to the same answer.
TEST(Rename, CacheKeepsABoundedNumberOfFiles) {
  std::vector<Source> sources = kProject;
  for (int k = 0; k < 300; ++k)
    sources.emplace_back("rtl/user_" + std::to_string(k) + ".sv",
                         "module user_" + std::to_string(k) + ";\n  leaf u(.data(1'b0));\nendmodule\n");
  Cache cache;
  const std::uint32_t offset = at(sources[0].second, "leaf");
  const auto cold = rename(sources, "rtl/leaf.sv", offset, "unit");
  ASSERT_TRUE(cold.ok());
  EXPECT_EQ(cold->edits.size(), sources.size());
  for (int round = 0; round < 2; ++round) {
    const auto warm = rename(sources, "rtl/leaf.sv", offset, "unit", &cache);
    ASSERT_TRUE(warm.ok());
    EXPECT_EQ(warm->edits, cold->edits);
    EXPECT_LE(cache.kept(), 256u);
  }
}

// A name that nothing outside its file can reach (a loop variable, a
// variable or argument of a class's method) is renamed reading its own file
// alone, even where every other file spells it; the static variables of a
// module, also in an unnamed block, are read everywhere.
TEST(Rename, LocalNamesReadTheirOwnFileAlone) {
  const std::string worker =
      "class worker_c;\n  task run(input int count);\n    int total;\n"
      "    for (int count_i = 0; count_i < count; count_i++) total += count_i;\n  endtask\nendclass\n"
      "module m;\n  logic count_q;\n  always_comb begin\n    int count_b;\n    count_b = 0;\n  "
      "end\nendmodule\n";
  std::vector<Source> sources = {{"rtl/worker.sv", worker}};
  for (int k = 0; k < 3; ++k)
    sources.emplace_back("rtl/other_" + std::to_string(k) + ".sv",
                         "module other_" + std::to_string(k) +
                             ";\n  logic count, count_i, total, count_b, count_q;\nendmodule\n");
  struct Case {
    std::string name;
    bool local;
  };
  const std::vector<Case> cases = {
      {"count)", true}, {"total;", true}, {"count_i =", true}, {"count_b;", false}, {"count_q;", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cache cache;
    const auto warm = rename(sources, "rtl/worker.sv", at(worker, c.name), "renamed", &cache);
    const auto cold = rename(sources, "rtl/worker.sv", at(worker, c.name), "renamed");
    ASSERT_TRUE(warm.ok() && cold.ok());
    EXPECT_EQ(warm->edits, cold->edits);
    ASSERT_EQ(warm->edits.size(), 1u);
    EXPECT_EQ(cache.kept(), c.local ? 1u : sources.size());
  }
}

// A name that other files can reach, or whose file takes text from elsewhere
// or is taken into another, is read everywhere as before: the uses that
// others make of it refuse the rename. An automatic argument is not.
TEST(Rename, ReachableNamesReadEveryFile) {
  struct Case {
    const char* what;
    std::vector<Source> sources;  // the first declares the name
    const char* at;
    std::string expected;  // the refusal, or the number of files edited
    std::size_t kept;      // the files the rename read
  };
  const std::string worker = "class worker;\n  task run();\n    int total;\n";
  const std::vector<Case> cases = {
      {"an argument of a static task",
       {{"rtl/m.sv", "module m;\n  task t(input int count);\n    $display(count);\n  endtask\nendmodule\n"},
        {"rtl/u.sv", "module u;\n  initial m.t.count = 1;\nendmodule\n"}},
       "count)",
       "`count` is also written at u.sv:2, where tarvek cannot tell that it names something else; the rename "
       "was abandoned.",
       2},
      {"a variable of a named block",
       {{"rtl/m.sv", "module m;\n  initial begin : blk\n    int count;\n    count = 0;\n  end\nendmodule\n"},
        {"rtl/u.sv", "module u;\n  initial m.blk.count = 1;\nendmodule\n"}},
       "count;",
       "`count` is also written at u.sv:2, where tarvek cannot tell that it names something else; the rename "
       "was abandoned.",
       2},
      {"a macro of another file",
       {{"rtl/m.sv", worker + "    `BUMP;\n  endtask\nendclass\n"},
        {"rtl/defs.svh", "`define BUMP total++\n"}},
       "total;",
       "`total` is also written at m.sv:4 (in `BUMP`), where tarvek cannot tell that it names something "
       "else; "
       "the rename was abandoned.",
       2},
      {"an included body",
       {{"rtl/m.sv", worker + "    `include \"body.svh\"\n  endtask\nendclass\n"},
        {"rtl/body.svh", "total = 1;\n"}},
       "total;",
       "`total` is also written at body.svh:1, where tarvek cannot tell that it names something else; the "
       "rename was abandoned.",
       2},
      {"a file included elsewhere",
       {{"rtl/m.sv", worker + "    total = 1;\n  endtask\nendclass\n"},
        {"rtl/u.sv", "`include \"m.sv\"\nmodule u;\n  int total;\nendmodule\n"}},
       "total;",
       "1",
       2},
      {"an argument of an automatic task",
       {{"rtl/m.sv",
         "module m;\n  task automatic t(input int count);\n    $display(count);\n  endtask\nendmodule\n"},
        {"rtl/u.sv", "module u;\n  int count;\nendmodule\n"}},
       "count)",
       "1",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cache cache;
    const auto r = rename(c.sources, "rtl/m.sv", at(c.sources[0].second, c.at), "renamed", &cache);
    EXPECT_EQ(r.ok() ? std::to_string(r->edits.size()) : r.error(), c.expected);
    EXPECT_EQ(cache.kept(), c.kept);
  }
}

// A file outside the project that a source includes is read but never
// edited: every line that spells the name as a whole word, plainly or
// escaped, refuses the rename; a longer word does not, nor anything when
// the name is an automatic variable of a file that includes nothing.
TEST(Rename, NamesSpelledInFilesOutsideTheProjectRefuse) {
  struct Case {
    const char* what;
    std::string module;  // rtl/m.sv
    std::string header;  // inc/step.svh, outside the project
    const char* at;
    std::string expected;  // the refusal, or the number of files edited
  };
  const std::string counter =
      "module m;\n  logic [3:0] count, limit;\n  `include \"../inc/step.svh\"\nendmodule\n";
  const std::vector<Case> cases = {
      {"plain and escaped, on two lines", counter,
       "// step\nassign count = limit;\ninitial \\count  = 0; // count\n", "count,",
       "`count` is also written at step.svh:2, step.svh:3, where tarvek cannot tell that it names something "
       "else; the rename was abandoned."},
      {"inside longer words only", counter, "assign limit = count_q + next_count;\n", "count,", "1"},
      {"an automatic variable of a file that includes nothing",
       "module m;\n  task automatic t(input int count);\n    $display(count);\n  endtask\nendmodule\n",
       "assign count = 1;\n", "count)", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Source> sources = {{"rtl/m.sv", c.module}};
    const std::vector<FileText> files = file_texts(sources);
    const std::vector<Source> headers = {{"inc/step.svh", c.header}};
    const std::vector<FileText> outside = file_texts(headers);
    Project project{files};
    project.outside = outside;
    const auto r = rename(project, "rtl/m.sv", at(c.module, c.at), "renamed");
    EXPECT_EQ(r.ok() ? std::to_string(r->edits.size()) : r.error(), c.expected);
  }
}

// The macros the build defines before the sources are definitions of the
// project: invoking one where the name is visible does not stop a rename,
// unless its value spells the name, directly or through what it invokes,
// or invokes a macro tarvek did not find.
TEST(Rename, MacrosTheBuildDefinesAreReadAsDefinitions) {
  const std::string module =
      "`define ZERO 1'b0\n"
      "`define SAYS_CLK clk_i\n"
      "module cnt(input logic clk_i, input logic rst_ni, output logic q);\n"
      "  always_ff @(posedge clk_i) q <= `RST;\n"
      "endmodule\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::optional<std::string>>> defines;
    std::string expected;  // the refusal, or the number of files edited
  };
  const std::string spelled =
      "`clk_i` is also written at cnt.sv:4 (in `RST`), where tarvek cannot tell that it names something "
      "else; "
      "the rename was abandoned.";
  const std::string hint =
      "; a file list (`filelist`) that names the file defining it, whose `+incdir+` folders hold the "
      "header that does, or that defines it with `+define+`, lets tarvek read it";
  const std::vector<Case> cases = {
      {"none",
       {},
       "`clk_i` may be read by the macro `RST` at cnt.sv:4, whose definition tarvek did not find" + hint +
           "; the rename was abandoned."},
      {"another name", {{"RST", "rst_ni"}}, "1"},
      {"no value", {{"RST", std::nullopt}}, "1"},
      {"a macro of the sources", {{"RST", "`ZERO"}}, "1"},
      {"the name", {{"RST", "!clk_i"}}, spelled},
      {"the name through another define", {{"INNER", "clk_i"}, {"RST", "`INNER"}}, spelled},
      {"the name through a macro of the sources", {{"RST", "`SAYS_CLK"}}, spelled},
      {"a macro not found",
       {{"RST", "`LATER"}},
       "`clk_i` may be read by the macro `RST` at cnt.sv:4, which invokes `LATER`, whose definition tarvek "
       "did not find" +
           hint + "; the rename was abandoned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Source> sources = {{"rtl/cnt.sv", module}};
    const std::vector<FileText> files = file_texts(sources);
    std::vector<vlog_parser::defines::Define> predefined;
    for (const auto& [name, value] : c.defines) predefined.push_back(scope::predefine(name, value));
    Project project{files};
    project.predefined = predefined;
    const auto r = rename(project, "rtl/cnt.sv", at(module, "clk_i,"), "clock");
    EXPECT_EQ(r.ok() ? std::to_string(r->edits.size()) : r.error(), c.expected);
  }
}

// A macro tarvek did not find, in an arm the build may compile, may read
// the name; in one it leaves out, it reads nothing. The build's defines,
// and what the text undefines above the arm, decide the arm.
TEST(Rename, UnreadMacrosInArmsTheBuildDecides) {
  const std::string leaf = "module leaf(input logic clk_i, input logic en_i);\nendmodule\n";
  const std::string top =
      "module top(input logic clk_i, input logic en);\n  leaf u_leaf(.clk_i(clk_i), .en_i(en));\n"
      "  peer u_peer(.clk_i(clk_i));\nendmodule\n";
  const std::string arms =
      "`ifdef CHK\n`include \"a.svh\"\n`endif\nmodule peer(input logic clk_i);\n"
      "`ifdef CHK\n`CHECK_EN(u_leaf)\n`endif\nendmodule\n";
  struct Case {
    const char* what;
    std::string above;   // written before the arms
    bool built = false;  // the build defines CHK
    bool more = false;   // the build may define macros tarvek does not read
    bool applies = false;
  };
  const std::vector<Case> cases = {
      {"nothing defines the macro", "", false, false, true},
      {"the build defines it", "", true, false, false},
      {"the build may define it", "", false, true, false},
      {"a define in an arm left out", "`ifdef NEVER\n`define CHK\n`endif\n", false, false, true},
      {"defined, then undefined above", "`define CHK\n`undef CHK\n", false, false, true},
      {"built, then undefined above", "`undef CHK\n", true, false, true},
      {"built, then undefined in an arm left out", "`ifdef NEVER\n`undef CHK\n`endif\n", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Source> sources = {
        {"rtl/leaf.sv", leaf}, {"rtl/peer.sv", c.above + arms}, {"rtl/top.sv", top}};
    const std::vector<FileText> files = file_texts(sources);
    const std::vector<vlog_parser::defines::Define> built = {scope::predefine("CHK", std::nullopt)};
    Project project{files};
    if (c.built) project.predefined = built;
    project.more_predefined = c.more;
    const auto r = rename(project, "rtl/leaf.sv", at(leaf, "en_i"), "enable_i");
    EXPECT_EQ(r.ok(), c.applies) << (r.ok() ? std::string("applied") : r.error());
  }
}

// What a header pasted into a function declares is what its arms compile
// where it is pasted: the build's defines, the includer's text above the
// include, the files the list compiles before it, and whether another text
// may paste a guarded header first decide them. The member's rename edits
// `return x` only where the header declares nothing there, and refuses
// where that cannot be told; a header declaring `x` in each arm declares it
// whichever arm is compiled.
TEST(Rename, HeadersPastedIntoFunctionsReadTheirArmsWhereTheyArePasted) {
  const std::string body =
      "class k;\nint x = 1;\nfunction int get();\n`include \"loc.svh\"\nreturn x;\nendfunction\nendclass\n";
  const std::string dead = "`ifdef FOO\nint x = 3;\n`endif\n";
  const std::string two_arms = "`ifdef FOO\nint x = 3;\n`else\nint x = 4;\n`endif\n";
  const std::string guarded = "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n";
  const std::string other_pastes =
      "class o;\nfunction int f();\n`include \"loc.svh\"\nreturn 0;\nendfunction\nendclass\n";
  const auto undecided = [](int line) {
    return "tarvek cannot tell whether k.sv:4 pastes the declaration of `x` at loc.svh:" +
           std::to_string(line) + ", so what `x` names there is unknown; the rename was abandoned.";
  };
  struct Case {
    const char* what;
    std::string above;               // k.sv's text before the class
    std::string header;              // loc.svh
    std::string other;               // other.sv, when not empty
    std::vector<std::string> order;  // the file list's order, when given
    std::vector<std::string> built;  // the build's defines
    std::string expected;            // the edits of k.sv, or the refusal
  };
  const std::vector<Case> cases = {
      {"nothing defines the arm's macro", "", dead, "", {}, {}, "2"},
      {"the build defines it", "", dead, "", {}, {"FOO"}, "1"},
      {"built, then undefined above the class", "`undef FOO\n", dead, "", {}, {"FOO"}, "2"},
      {"defined above the class", "`define FOO\n", dead, "", {}, {}, "1"},
      {"another file defines it, in no known order", "", dead, "`define FOO\n", {}, {}, undecided(2)},
      {"the list compiles that file first", "", dead, "`define FOO\n", {"rtl/other.sv", "rtl/k.sv"}, {}, "1"},
      {"the list compiles it after", "", dead, "`define FOO\n", {"rtl/k.sv", "rtl/other.sv"}, {}, "2"},
      {"a declaration in each arm", "", two_arms, "", {}, {}, "1"},
      {"a declaration in each arm, which another file may pick", "", two_arms, "`define FOO\n", {}, {}, "1"},
      {"a declaration in the arm the build picks", "", two_arms, "", {}, {"FOO"}, "1"},
      {"a guard nothing set", "", guarded, "", {}, {}, "1"},
      {"a guard the build sets", "", guarded, "", {}, {"LOC_SVH"}, "2"},
      {"a guard set above", "`define LOC_SVH\n", guarded, "", {}, {}, "2"},
      {"a guard another file may set first", "", guarded, other_pastes, {}, {}, undecided(3)},
      {"a guard the list sets after", "", guarded, other_pastes, {"rtl/k.sv", "rtl/other.sv"}, {}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Source> sources = {{"rtl/k.sv", c.above + body}, {"rtl/loc.svh", c.header}};
    if (!c.other.empty()) sources.emplace_back("rtl/other.sv", c.other);
    const std::vector<FileText> files = file_texts(sources);
    std::vector<vlog_parser::defines::Define> built;
    for (const std::string& name : c.built) built.push_back(scope::predefine(name, std::nullopt));
    Project project{files};
    project.predefined = built;
    project.compile_order = c.order;
    const auto r = rename(project, "rtl/k.sv", at(sources[0].second, "x = 1"), "zq");
    std::string edits = "none";
    if (r.ok()) {
      for (const auto& [path, e] : r->edits) {
        if (path == "rtl/k.sv") edits = std::to_string(e.size());
      }
    }
    EXPECT_EQ(r.ok() ? edits : r.error(), c.expected);
  }
}

// A pasted name that may join into more defined names than the bound of
// the loose reading may invoke any macro: where one whose definition spells
// the name exists, its invocation where the name is visible may spell it
// too, and the rename refuses; within the bound it joins only names that
// spell nothing renamed.
TEST(Rename, PastedNamesPastTheLooseBoundMaySpellTheName) {
  for (const std::size_t names : {scope::DefinedNames::kMostJoined, scope::DefinedNames::kMostJoined + 1}) {
    std::string defs = "`define SPELL data\n`define W(A) `p``A``_zz\n";
    for (std::size_t i = 0; i < names; ++i) defs += "`define p" + std::to_string(i) + "_zz 1'b0\n";
    const std::vector<Source> sources = {
        {"rtl/defs.svh", defs},
        {"rtl/top.sv",
         "`include \"defs.svh\"\n"
         "module top(input logic en, output logic q);\n"
         "  logic data;\n"
         "  assign data = en;\n"
         "  assign q = data | `W(0);\n"
         "endmodule\n"},
    };
    const auto r = rename(sources, "rtl/top.sv", at(sources[1].second, "data;"), "sample");
    EXPECT_EQ(r.ok(), names <= scope::DefinedNames::kMostJoined)
        << names << ": " << (r.ok() ? "" : r.error());
  }
}

}  // namespace rename_test
}  // namespace vlog_refactor::rename
