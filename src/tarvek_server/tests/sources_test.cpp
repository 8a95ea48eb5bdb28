/*
 * Exercises how a workspace decides which files make up the project and what it tells the user
 * about those it could not use. Tests write a small project into a temporary tree, set roots,
 * client settings and open documents on a Workspace, then call collect_sources or rebuild_index
 * and compare paths, notes and include directories with expected values. Collecting comes first in
 * that path: a file list if one is in force, otherwise a walk of the roots, with open documents
 * laid over either. Rebuilding then feeds the index, the completion candidates and the include
 * graph.
 */
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

#include "tarvek_core/fs.h"
#include "tarvek_core/path.h"
#include "tarvek_server/project/state.h"
#include "testing/temp_tree.h"

namespace tarvek_server::state {
namespace sources_test {

using TempTree = tarvek_testing::ProjectTree;

std::string uri_of(const std::string& path) { return "file://" + path; }

// The collected paths relative to the tree, and the texts of those that start
// with "//" (the tests mark editor texts that way).
std::vector<std::string> relative_paths(const TempTree& tree, const CollectedSources& c) {
  std::vector<std::string> out;
  for (const CollectedSource& source : c.sources) {
    const std::string& p = source.path;
    // rfind with start 0 can match only at the front, so this is a prefix test. The extra 1 drops
    // the slash after the root: "<root>/rtl/a.sv" becomes "rtl/a.sv". A path outside the tree
    // stays absolute, so a stray file shows up in a failed comparison.
    std::string rel = p.rfind(tree.root() + "/", 0) == 0 ? p.substr(tree.root().size() + 1) : p;
    // Appending the text lets one string show both which file was collected and whether the
    // editor's copy won, as in "rtl/a.sv // open". Fixture files therefore must not begin with a
    // comment.
    if (source.text->starts_with("//")) rel += " " + *source.text;
    out.push_back(rel);
  }
  return out;
}

TEST(Sources, FilelistInForce) {
  TempTree tree;
  // Root "one" holds a list but no tarvek.toml. The last case relies on this: a files.f that
  // nothing names is not picked up, so the result is empty.
  tree.write("one/files.f", "a.sv\n");
  tree.write("two/tarvek.toml", "filelist = \"lists/two.f\"\n");
  tree.write("three/tarvek.toml", "filelist = \"three.f\"\n");
  // A key without a value does not parse. With roots "bad" and "three" the search has to go on to
  // the second root and give three/three.f.
  tree.write("bad/tarvek.toml", "filelist = \n");
  struct Case {
    std::string name;
    // Stands for the client's own setting. When present it wins over the configuration files: in
    // the first case root "two" names a list too, yet one/files.f is expected.
    std::optional<std::string> setting;
    std::vector<std::string> roots;   // relative to the tree
    std::optional<std::string> want;  // relative to the tree when it starts with no "/"
  };
  const Case cases[] = {
      {"relative setting under the first root only", "files.f", {"one", "two"}, "one/files.f"},
      {"absolute setting", "/lists/x.f", {"one"}, "/lists/x.f"},
      {"relative setting without roots", "files.f", {}, "files.f"},
      {"the first root whose configuration names a list",
       std::nullopt,
       {"one", "two", "three"},
       "two/lists/two.f"},
      {"an unreadable configuration is passed over", std::nullopt, {"bad", "three"}, "three/three.f"},
      {"no list", std::nullopt, {"one"}, std::nullopt},
  };
  for (const Case& c : cases) {
    Workspace w;
    w.settings.filelist = c.setting;
    for (const std::string& r : c.roots) w.roots.push_back(tree.path(r));
    std::optional<std::string> want = c.want;
    // Expected paths gain the tree's prefix except where the setting should come back untouched:
    // an absolute path, or a relative one with no root to resolve it against. The absolute case is
    // recognised by its name, so renaming it in the table means changing this condition too.
    if (want && c.name != "absolute setting" && !c.roots.empty()) want = tree.path(*want);
    EXPECT_EQ(w.filelist_path(), want) << c.name;
  }
}

TEST(Sources, CollectionTable) {
  TempTree tree;
  tree.write("rtl/a.sv", "module a; endmodule\n");
  tree.write("rtl/b.v", "module b; endmodule\n");
  tree.write("rtl/notes.txt", "x");
  // A name that is nothing but ".v" has no stem and does not count as having the extension, and
  // neither does the capitalised ".SV" below. Both hold valid modules, so only their names can
  // keep them out of the expected lists.
  tree.write("rtl/.v", "module dot; endmodule\n");
  tree.write("rtl/upper.SV", "module upper; endmodule\n");
  tree.write("rtl/gen/g.v", "module g; endmodule\n");
  tree.write("rtl/c_tb.sv", "module c_tb; endmodule\n");
  tree.write("build/out.v", "module out; endmodule\n");
  tree.write("ignored/i.v", "module i; endmodule\n");
  tree.write(".gitignore", "ignored/\n");
  // The byte FF can never occur in UTF-8. The file has a matching extension and is not ignored,
  // yet it is left out without a note.
  tree.write("bad.v", "module \xFF; endmodule\n");
  // Entries resolve against the folder of the list, not the root: "../rtl/b.v" in lists/ is
  // rtl/b.v and "../inc" is inc. The missing file is on the third line, hence ":3:" in the
  // expected note. b.v precedes a.sv so that keeping the list's order can be told from sorting.
  tree.write("lists/files.f", "+incdir+../inc\n../rtl/b.v\n../rtl/missing.v\n+define+X=1\n../rtl/a.sv\n");
  tree.write("single.txt", "module single; endmodule\n");

  struct Case {
    std::string name;
    std::string config;  // tarvek.toml at the tree's root, when not empty
    settings::ClientSettings settings;
    std::vector<std::string> roots;
    std::vector<std::string> open;  // files opened with the text "// open"
    // Files from disk come first and open documents after them, so an open file moves to the end
    // instead of keeping its place. In the case with root "rtl", a.sv therefore follows
    // outside/o.sv, which exists only in the editor.
    std::vector<std::string> want;
    std::vector<std::string> want_notes;  // with {root} for the tree
    std::vector<std::string> want_incdirs;
  };
  settings::ClientSettings list_setting;
  list_setting.filelist = "lists/files.f";
  settings::ClientSettings missing_list;
  missing_list.filelist = "lists/none.f";
  settings::ClientSettings exclude_tb;
  exclude_tb.exclude = {"*_tb.sv"};
  const Case cases[] = {
      {"a walk honours .gitignore; exact extensions only",
       "",
       {},
       {""},
       {},
       {"build/out.v", "rtl/a.sv", "rtl/b.v", "rtl/c_tb.sv", "rtl/gen/g.v"},
       {},
       {}},
      {"excludes of the configuration file and of the client",
       "exclude = [\"build\", \"gen/*.v\"]\n",
       exclude_tb,
       {""},
       {},
       {"rtl/a.sv", "rtl/b.v"},
       {},
       {}},
      {"the file list in force, in its order, with its warnings",
       "",
       list_setting,
       {""},
       {},
       {"rtl/b.v", "rtl/a.sv"},
       {"{root}/lists/files.f:3: no such file `../rtl/missing.v`, skipping it"},
       {"{root}/inc"}},
      {"a file list that cannot be read: the walk instead",
       "exclude = [\"build\"]\n",
       missing_list,
       {""},
       {},
       {"rtl/a.sv", "rtl/b.v", "rtl/c_tb.sv", "rtl/gen/g.v"},
       {"{root}/lists/none.f: No such file or directory \u2014 indexing the workspace instead"},
       {}},
      {"open documents replace the disk text; one outside the project is added",
       "",
       exclude_tb,
       {"rtl"},
       {"rtl/a.sv", "outside/o.sv"},
       {"b.v", "gen/g.v", "outside/o.sv // open", "a.sv // open"},  // documents in URI order
       {},
       {}},
      {"no roots: the files beside the open documents, no deeper",
       "",
       {},
       {},
       {"rtl/a.sv"},
       {"rtl/b.v", "rtl/c_tb.sv", "rtl/a.sv // open"},
       {},
       {}},
      {"a root that is a file, whatever its extension", "", {}, {"single.txt"}, {}, {"single.txt"}, {}, {}},
      {"a missing root contributes nothing", "", {}, {"nowhere"}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // The tree is shared by the cases, so a configuration left by an earlier one would change the
    // next. In the first case there is no file to remove yet, which the helper has to tolerate.
    if (c.config.empty()) {
      tree.remove("tarvek.toml");
    } else {
      tree.write("tarvek.toml", c.config);
    }
    Workspace w;
    w.settings = c.settings;
    // An empty root name stands for the tree itself.
    for (const std::string& r : c.roots) w.roots.push_back(tree.path(r));
    for (const std::string& o : c.open) w.set_document(uri_of(tree.path(o)), "// open");
    CollectedSources got = w.collect_sources();
    std::vector<std::string> want = c.want;
    // The case whose single root is "rtl" writes its paths without that prefix: "b.v" is compared
    // as "rtl/b.v". The document outside the root keeps its path as written.
    if (c.roots.size() == 1 && c.roots[0] == "rtl") {
      for (std::string& p : want) {
        if (!p.starts_with("outside")) p = "rtl/" + p;
      }
    }
    EXPECT_EQ(relative_paths(tree, got), want) << c.name;
    std::vector<std::string> notes;
    // Taking n by value matters because replace edits it in place. Each expected note must contain
    // the marker: without it find returns npos and replace throws std::out_of_range. Only the
    // first marker is filled in, unlike in rooted further down.
    for (std::string n : c.want_notes) notes.push_back(n.replace(n.find("{root}"), 6, tree.root()));
    EXPECT_EQ(got.notes, notes) << c.name;
    std::vector<std::string> incdirs;
    for (std::string n : c.want_incdirs) incdirs.push_back(n.replace(n.find("{root}"), 6, tree.root()));
    EXPECT_EQ(got.include_dirs, incdirs) << c.name;
  }
}

// The headers that a file list's sources include are sources too, found as
// the include graph finds them, transitively, each once; the walk finds the
// same files without them being followed.
TEST(Sources, AFileListBringsInTheHeadersItsSourcesInclude) {
  TempTree tree;
  // The three directives take different routes: types.svh is found through the include directory,
  // local.vh beside the including file, and gone.svh nowhere. The last must not produce a note.
  tree.write("rtl/top.sv",
             "`include \"types.svh\"\n`include \"local.vh\"\n`include \"gone.svh\"\nmodule top; endmodule\n");
  // A header that includes itself would keep a naive traversal going forever, so this also checks
  // that visited files are remembered.
  tree.write("rtl/local.vh", "`include \"local.vh\"\n`define LOCAL\n");  // includes itself
  tree.write("rtl/pkg.sv", "`include <types.svh>\npackage pkg; endpackage\n");
  tree.write("inc/types.svh", "`include \"word.svh\"\n`include \"../rtl/local.vh\"\n`define TYPES\n");
  tree.write("inc/word.svh", "`define WORD\n");
  tree.write("inc/listed.svh", "`include \"word.svh\"\n");
  tree.write("other/unused.svh", "`define UNUSED\n");
  // This header resolves but is not valid UTF-8. It is missing from the expected paths of both the
  // list and the walk, while broken.sv, which includes it, stays.
  tree.write("other/bad.svh", "\xFF");
  tree.write("rtl/broken.sv", "`include \"../other/bad.svh\"\n");
  tree.write("files.f", "+incdir+inc\nrtl/top.sv\ninc/listed.svh\nrtl/pkg.sv\nrtl/broken.sv\n");
  struct Case {
    std::string name;
    std::optional<std::string> filelist;
    std::vector<std::string> open;
    std::vector<std::string> want;
    // An open document counts as the project's own even when only an include leads to it: opening
    // inc/word.svh raises the count from 4 to 5 although the collected paths are the same seven.
    std::size_t counted;  // as the project's own files; the headers the list does not name are not
  };
  // Headers follow the listed files level by level. top.sv contributes types.svh and local.vh
  // before word.svh is reached; going depth first through types.svh would put word.svh ahead of
  // local.vh. listed.svh is named by the list itself, so it stays among the first four.
  const Case cases[] = {
      {"the list's files, then the headers in the order first reached",
       "files.f",
       {},
       {"rtl/top.sv", "inc/listed.svh", "rtl/pkg.sv", "rtl/broken.sv", "inc/types.svh", "rtl/local.vh",
        "inc/word.svh"},
       4},
      {"an open header replaces its disk text",
       "files.f",
       {"inc/word.svh"},
       {"rtl/top.sv", "inc/listed.svh", "rtl/pkg.sv", "rtl/broken.sv", "inc/types.svh", "rtl/local.vh",
        "inc/word.svh // open"},
       5},
      {"the walk",
       std::nullopt,
       {},
       {"inc/listed.svh", "inc/types.svh", "inc/word.svh", "other/unused.svh", "rtl/broken.sv",
        "rtl/local.vh", "rtl/pkg.sv", "rtl/top.sv"},
       8},
  };
  for (const Case& c : cases) {
    Workspace w;
    w.roots = {tree.root()};
    w.settings.filelist = c.filelist;
    for (const std::string& o : c.open) w.set_document(uri_of(tree.path(o)), "// open");
    const CollectedSources got = w.collect_sources();
    EXPECT_EQ(relative_paths(tree, got), c.want) << c.name;
    EXPECT_TRUE(got.notes.empty()) << c.name << ": " << testing::PrintToString(got.notes);
    // Collected again, from what the source cache kept.
    EXPECT_EQ(relative_paths(tree, w.collect_sources()), c.want) << c.name;
    EXPECT_TRUE(w.rebuild_index().empty()) << c.name;
    // The index holds the included headers as well, so its size matches the collected paths (7
    // with the list), while indexed_files reports the smaller number.
    EXPECT_EQ(w.index().files.size(), c.want.size()) << c.name;
    EXPECT_EQ(w.indexed_files(), c.counted) << c.name;
  }
}

TEST(Sources, RebuildReplacesIndexCandidatesAndGraph) {
  TempTree tree;
  tree.write("rtl/top.sv", "`include \"defs.svh\"\nmodule top; pkg::t x; endmodule\n");
  tree.write("inc/defs.svh", "`define WIDTH(a, b) 8\n`include <more.svh>\n");
  tree.write("inc/more.svh", "`define MORE\n");
  tree.write("rtl/pkg.sv", "package pkg; typedef int t; endpackage\n");
  // The order of these lines matters later: rtl/pkg.sv is on the fourth, which is the number
  // expected in the note once that file is gone.
  tree.write("files.f", "+incdir+inc\n+define+HIDDEN\nrtl/top.sv\nrtl/pkg.sv\ninc/defs.svh\ninc/more.svh\n");
  Workspace w;
  w.roots = {tree.root()};
  w.settings.filelist = "files.f";
  const std::string top = tree.path("rtl/top.sv");
  w.set_document(uri_of(top), "`include \"defs.svh\"\nmodule top; pkg::t x; endmodule\n");
  // Before any rebuild there is no index to resolve pkg::t against, so the document has either no
  // external targets or just missing ones. This is the baseline for the check after the rebuild.
  EXPECT_TRUE(w.document(uri_of(top))->external.targets.empty() ||
              std::all_of(w.document(uri_of(top))->external.targets.begin(),
                          w.document(uri_of(top))->external.targets.end(), [](const auto& entry) {
                            return std::holds_alternative<vlog_semantic::workspace::target::Missing>(
                                entry.second);
                          }));

  EXPECT_TRUE(w.rebuild_index().empty());
  EXPECT_EQ(w.indexed_files(), 4u);
  // The file list's define reaches no macro table.
  std::vector<std::string> macros;
  // The detail of a macro is its directive without the body, so WIDTH shows its parameters but not
  // the 8. HIDDEN would appear here if the list's defines were taken over.
  for (const auto& m : w.candidates.macros) macros.push_back(m.name + " " + m.detail);
  EXPECT_EQ(macros, (std::vector<std::string>{"MORE `define MORE", "WIDTH `define WIDTH(a, b)"}));
  std::vector<std::string> units;
  // A top-level unit is described by its file name and a package member by its qualified name. The
  // candidates come sorted by name, not in file order, which would put top first.
  for (const auto& u : w.candidates.units) units.push_back(u.name + " " + u.detail);
  EXPECT_EQ(units, (std::vector<std::string>{"pkg pkg.sv", "t pkg::t", "top top.sv"}));
  // A binary search is valid only with the ordering the words were sorted by, so the comparator
  // has to be the one used to build them.
  EXPECT_TRUE(
      std::binary_search(w.candidates.words.begin(), w.candidates.words.end(), "x", candidates::name_less));

  // Quoted beside the includer fails, then along the include directories;
  // the angle directive only along them.
  const std::vector<std::string>* top_edges = w.includes.edges_of(top);
  ASSERT_NE(top_edges, nullptr);
  EXPECT_EQ(*top_edges, std::vector<std::string>{tree.path("inc/defs.svh")});
  const std::vector<std::string>* defs_edges = w.includes.edges_of(tree.path("inc/defs.svh"));
  ASSERT_NE(defs_edges, nullptr);
  EXPECT_EQ(*defs_edges, std::vector<std::string>{tree.path("inc/more.svh")});
  EXPECT_EQ(w.includes.include_dirs(), std::vector<std::string>{tree.path("inc")});

  // The open document was re-resolved against the new index without a new text.
  const auto& targets = w.document(uri_of(top))->external.targets;
  EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [](const auto& entry) {
    return std::holds_alternative<vlog_semantic::workspace::target::Single>(entry.second);
  }));

  // A second rebuild after a file disappears drops it everywhere.
  tree.remove("rtl/pkg.sv");
  EXPECT_EQ(w.rebuild_index(),
            std::vector<std::string>{tree.path("files.f") + ":4: no such file `rtl/pkg.sv`, skipping it"});
  EXPECT_EQ(w.indexed_files(), 3u);
  units.clear();
  for (const auto& u : w.candidates.units) units.push_back(u.name);
  EXPECT_EQ(units, std::vector<std::string>{"top"});
}

// Builds `entries` under the tree: "rel=text" writes a file, "rel/" makes a folder.
void build(const TempTree& tree, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    // The split is at the first "=", so the content may contain more of them:
    // "tarvek.toml=filelist = ..." gives the file tarvek.toml and the text "filelist = ...". An
    // entry with no "=" at all is taken for a folder.
    const std::size_t eq = e.find('=');
    if (eq == std::string::npos) {
      tree.folder(e);
    } else {
      tree.write(e.substr(0, eq), e.substr(eq + 1));
    }
  }
}

// `text` with every "{root}" replaced by the tree's path.
std::string rooted(const TempTree& tree, std::string text) {
  // Each round searches again from the start, so the loop ends only because the tree's path does
  // not itself contain the marker.
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, tree.root());
  return text;
}

TEST(Sources, BrokenConfigurationFilesAreReportedOnce) {
  // The first line is valid and the second is not, which shows that one unknown key discards the
  // whole file: neither the list it names nor its exclude takes effect. The ":2:" in the expected
  // note is the line of the bad key.
  const std::string misspelt = "tarvek.toml=filelist = \"top.f\"\nexlcude = [\"gen\"]\n";
  const std::string unknown =
      ":2: unknown key `exlcude` (known keys: line-length, indent, exclude, filelist)";
  // top.f names only rtl/a.sv, so gen/g.sv in a result proves that the walk ran and that no
  // exclude pattern was applied. Its absence proves that a list was used.
  const std::vector<std::string> project = {"top.f=rtl/a.sv\n", "rtl/a.sv=module a; endmodule\n",
                                            "gen/g.sv=module g; endmodule\n"};
  struct Case {
    std::string name;
    std::vector<std::string> tree;  // beside `project`
    std::optional<std::string> filelist_setting;
    std::vector<std::string> roots;
    std::vector<std::string> want;  // collected paths
    std::vector<std::string> want_notes;
  };
  // The ending of a note depends on what was lost. It says the workspace is indexed when no list
  // is left, names the list used instead when a later root supplies one, and mentions just the
  // exclude patterns when the client's own list failed to load. If the client's list loads, the
  // broken file had no influence and goes unmentioned.
  const Case cases[] = {
      {"a misspelt key: the list it names is not used, nor the file beside it",
       {misspelt, ".tarvek.toml=exclude = [\"gen\"]\n"},
       std::nullopt,
       {""},
       {"gen/g.sv", "rtl/a.sv"},
       {"{root}/tarvek.toml" + unknown + " \u2014 indexing the workspace instead"}},
      {"a file that does not parse",
       {"tarvek.toml=exclude = [\"gen\",\n"},
       std::nullopt,
       {""},
       {"gen/g.sv", "rtl/a.sv"},
       {"{root}/tarvek.toml:1: multi-line arrays are unsupported in tarvek.toml; write `[ \"a\", \"b\" ]` "
        "\u2014 indexing the workspace instead"}},
      {"a file that cannot be read",
       {"tarvek.toml=\xFF"},
       std::nullopt,
       {""},
       {"gen/g.sv", "rtl/a.sv"},
       {"{root}/tarvek.toml: stream did not contain valid UTF-8 \u2014 indexing the workspace instead"}},
      {"two roots under one broken file: one note",
       {misspelt},
       std::nullopt,
       {"", "rtl"},
       {"gen/g.sv", "rtl/a.sv"},
       {"{root}/tarvek.toml" + unknown + " \u2014 indexing the workspace instead"}},
      {"the client's list cannot be read: only the exclude patterns are lost",
       {misspelt},
       "none.f",
       {""},
       {"gen/g.sv", "rtl/a.sv"},
       {"{root}/none.f: No such file or directory \u2014 indexing the workspace instead",
        "{root}/tarvek.toml" + unknown + " \u2014 its exclude patterns are not used"}},
      {"the client's list is read: the broken file changes nothing",
       {misspelt},
       "top.f",
       {""},
       {"rtl/a.sv"},
       {}},
      {"an earlier root's broken file while a later one names the list",
       {"a/" + misspelt, "b/tarvek.toml=filelist = \"files.f\"\n", "b/files.f=../rtl/a.sv\n"},
       std::nullopt,
       {"a", "b"},
       {"rtl/a.sv"},
       {"{root}/a/tarvek.toml" + unknown + " \u2014 using {root}/b/files.f instead"}},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case keeps one case's broken configuration from being found by the
    // next.
    TempTree tree;
    build(tree, project);
    build(tree, c.tree);
    Workspace w;
    w.settings.filelist = c.filelist_setting;
    for (const std::string& r : c.roots) w.roots.push_back(tree.path(r));
    const CollectedSources got = w.collect_sources();
    EXPECT_EQ(relative_paths(tree, got), c.want) << c.name;
    std::vector<std::string> notes;
    for (const std::string& n : c.want_notes) notes.push_back(rooted(tree, n));
    EXPECT_EQ(got.notes, notes) << c.name;
  }
}

TEST(Sources, WalkNotesCountAndNameTheFirstFew) {
  using Problem = tarvek_core::walk::Problem;
  // "E" and "F" take the place of system error texts, so a swapped or dropped reason shows in the
  // brackets of the note.
  const auto folder = [](std::string p) { return Problem{Problem::Kind::folder, std::move(p), "E"}; };
  const auto ignore = [](std::string p) { return Problem{Problem::Kind::ignore_file, std::move(p), "F"}; };
  struct Case {
    std::vector<Problem> problems;
    std::vector<std::string> want;
  };
  // Problems are grouped by kind, folders first, however they are interleaved, and keep their
  // order within a group. At most three are named: for five folders the note lists /a, /b and /c
  // and then "and 2 more" (5 - 3). A count of one takes the singular.
  const Case cases[] = {
      {{}, {}},
      {{folder("/a")}, {"1 folder could not be read: /a (E)"}},
      {{ignore("/a/.gitignore")}, {"1 .gitignore file could not be read and went unused: /a/.gitignore (F)"}},
      {{folder("/a"), ignore("/x/.gitignore"), folder("/b"), folder("/c"), ignore("/y/.gitignore")},
       {"3 folders could not be read: /a (E), /b (E), /c (E)",
        "2 .gitignore files could not be read and went unused: /x/.gitignore (F), /y/.gitignore (F)"}},
      {{folder("/a"), folder("/b"), folder("/c"), folder("/d"), folder("/e")},
       {"5 folders could not be read: /a (E), /b (E), /c (E) and 2 more"}},
  };
  for (const Case& c : cases) {
    // These cases have no name, so the described problems identify a failing one.
    std::string shown;
    for (const Problem& p : c.problems) shown += tarvek_core::walk::describe(p) + "; ";
    EXPECT_EQ(walk_notes(c.problems), c.want) << shown;
  }
}

// What a walk or a file list names but cannot be read into the index is
// told, apart from files that simply are not sources (not UTF-8, FIFOs).
TEST(Sources, UnreadableWalkEntriesAndOverSizeSourcesAreNoted) {
  struct Case {
    std::string name;
    std::vector<std::string> tree;
    std::vector<std::string> big;  // files one byte over the size limit
    std::optional<std::string> filelist_setting;
    std::vector<std::string> open;
    std::vector<std::string> want;
    std::vector<std::string> want_notes;
  };
  const std::string a = "a.v=module a; endmodule\n";
  // The ignore pattern "*.v" would hide a.v if the readable part of that .gitignore were used.
  // Finding a.v shows that a single bad byte discards the file as a whole. Over-size files are
  // named in the order of the list, b5 down to b3, not by name.
  const Case cases[] = {
      {"a .gitignore that is not UTF-8",
       {a, ".gitignore=*.v\xFF\n"},
       {},
       std::nullopt,
       {},
       {"a.v"},
       {"1 .gitignore file could not be read and went unused: {root}/.gitignore (stream did not contain "
        "valid "
        "UTF-8)"}},
      {"an over-size source of the walk",
       {a, "bad.v=\xFF"},
       {"big.sv"},
       std::nullopt,
       {},
       {"a.v"},
       {"1 source file left out for being 64 MiB or larger: {root}/big.sv"}},
      {"many over-size sources of a file list, in its order",
       {a, "files.f=b5.v\nb4.v\na.v\nb3.v\nb2.v\nb1.v\n"},
       {"b1.v", "b2.v", "b3.v", "b4.v", "b5.v"},
       "files.f",
       {},
       {"a.v"},
       {"5 source files left out for being 64 MiB or larger: {root}/b5.v, {root}/b4.v, {root}/b3.v and 2 "
        "more"}},
      {"an open document stands in for an over-size file",
       {a},
       {"big.sv"},
       std::nullopt,
       {"big.sv"},
       {"a.v", "big.sv // open"},
       {}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    build(tree, c.tree);
    for (const std::string& b : c.big) {
      // Sparse: nothing is written, and the reader refuses it by its size.
      const std::string p = tree.write(b, "");
      ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(tarvek_core::fs::kMaxTextFileSize + 1)), 0) << p;
    }
    // Each case gets a FIFO with a source extension, so the walk meets it. Opening one for reading
    // normally blocks until a writer appears, so a collector that did not check the file type
    // would hang here. It must be passed over without a note.
    tree.fifo("fifo.v");
    Workspace w;
    w.roots = {tree.root()};
    w.settings.filelist = c.filelist_setting;
    for (const std::string& o : c.open) w.set_document(uri_of(tree.path(o)), "// open");
    const CollectedSources got = w.collect_sources();
    EXPECT_EQ(relative_paths(tree, got), c.want) << c.name;
    std::vector<std::string> notes;
    for (const std::string& n : c.want_notes) notes.push_back(rooted(tree, n));
    EXPECT_EQ(got.notes, notes) << c.name;
  }
}

// The one source is not UTF-8, so nothing is left to index. Rebuilding must still succeed without
// notes and leave each structure empty rather than absent.
TEST(Sources, NothingReadableGivesAnEmptyIndex) {
  TempTree tree;
  tree.write("bad.sv", "module \xFF;\n");
  Workspace w;
  w.roots = {tree.root()};
  EXPECT_TRUE(w.rebuild_index().empty());
  EXPECT_EQ(w.indexed_files(), 0u);
  EXPECT_TRUE(w.candidates.units.empty());
  EXPECT_TRUE(w.candidates.words.empty());
  EXPECT_TRUE(w.includes.indexed().empty());
}

}  // namespace sources_test
}  // namespace tarvek_server::state
