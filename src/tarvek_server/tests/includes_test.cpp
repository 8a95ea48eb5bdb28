#include "tarvek_server/project/includes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tarvek_core/fs.h"
#include "testing/temp_tree.h"

namespace tarvek_server::includes {
namespace includes_test {

std::string show(const Include& i) {
  return std::string(i.in_define ? "+" : "") + (i.angle ? "<" : "\"") + i.spelling + " s" +
         std::to_string(i.spelling_range.start) + "-" + std::to_string(i.spelling_range.end) + " d" +
         std::to_string(i.directive_range.start) + "-" + std::to_string(i.directive_range.end);
}

std::string show(const std::vector<Include>& includes) {
  std::string out;
  for (const Include& i : includes) out += show(i) + "\n";
  return out;
}

std::string show(const PathSet& paths) {
  std::string out;
  for (const std::string& p : paths) out += (out.empty() ? "" : " ") + p;
  return out;
}

TEST(IncludeScan, Table) {
  struct Case {
    std::string text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"  `include \"a.vh\"", "\"a.vh s11-17 d2-17\n"},
      {"`include <b.svh>\n", "<b.svh s9-16 d0-16\n"},
      {"`include\"x\"", "\"x s8-11 d0-11\n"},                  // no blank needed
      {"\t`include  \"x\" // why\r\n", "\"x s11-14 d1-14\n"},  // the rest of the line is ignored
      {"\xE2\x80\x83`include \"x\"", "\"x s12-15 d3-15\n"},    // Unicode white space before it
      {"`include \"x\"\n`include <y>", "\"x s9-12 d0-12\n<y s22-25 d13-25\n"},
      {"`include \"a\" `include \"b\"", "\"a s9-12 d0-12\n\"b s22-25 d13-25\n"},  // two on one line
      {"`include \"\"", ""},                                                      // empty spelling
      {"`include <>", ""},
      {"`include \"a.vh\n\"", ""},  // closed on the next line only
      {"`include <a.vh", ""},
      {"`include a.vh", ""},
      {"`include `DEFS", ""},  // a macro use as the file name
      {"`include", ""},
      {"`includes \"x\"", ""},
      {"`INCLUDE \"x\"", ""},
      {"wire w; `include \"x\"", "\"x s17-20 d8-20\n"},  // after other code
      {"package p; `include \"m.svh\"\nendpackage", "\"m.svh s20-27 d11-27\n"},
      {"/* c */ `include \"x\"", "\"x s17-20 d8-20\n"},  // after a comment on its line
      // after a condition whose name the lexer cannot read, which takes its line
      {"`ifndef `X_NAME `include \"x\" `endif", "\"x s25-28 d16-28\n"},
      // Comments and strings are text.
      {"// `include \"x\"", ""},
      {"/*\n`include \"in_comment\"\n*/", ""},
      {"$display(\"`include \\\"x\\\"\"); `include \"y\"", "\"y s37-40 d28-40\n"},
      // One in a macro's text, continued lines too.
      {"`define INC `include \"x\"\n`include \"y\"", "+\"x s21-24 d12-24\n\"y s34-37 d25-37\n"},
      {"`define INC \\\n  `include \"x\"\n", "+\"x s25-28 d16-28\n"},
      {"`include \"a>b\"", "\"a>b s9-14 d0-14\n"},  // each delimiter closes only itself
      {"`include <a\"b>", "<a\"b s9-14 d0-14\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(show(scan(c.text)), c.want) << "text=" << testing::PrintToString(c.text);
}

// The scan jumps between occurrences of the directive's word: each must be
// judged on its own line, whatever precedes it on earlier lines.
TEST(IncludeScan, OccurrencesOnManyLines) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wire w; `include \"x\"\n  `include \"y\"", "\"x s17-20 d8-20\n\"y s32-35 d23-35\n"},
      {"\n`include \"x\"", "\"x s10-13 d1-13\n"},
      {"`include `include \"x\"\n`include <z>", "\"x s18-21 d9-21\n<z s31-34 d22-34\n"},
      {"a\n\n\n b `include \"x\"\n\n`include", "\"x s16-19 d7-19\n"},
      {"`include \"x\"\n\n\t`include \"y\"\n", "\"x s9-12 d0-12\n\"y s24-27 d15-27\n"},
      // A lone "\r" ends a line, as a "\n" or "\r\n" does.
      {"`include \"x\"\r  `include \"y\"\r", "\"x s9-12 d0-12\n\"y s24-27 d15-27\n"},
      {"wire w;\r`include \"x\"\r\r\n`include <y>\r", "\"x s17-20 d8-20\n<y s32-35 d23-35\n"},
      {"`include \"x\r\"", ""},  // closed on the next line only
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(show(scan(text)), want) << "text=" << testing::PrintToString(text);
}

// A directive whose file a macro names is no include the scan resolves:
// it is reported apart, from the backtick through the macro and its
// arguments.
TEST(IncludeScan, FilesNamedThroughAMacro) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"`include `DEFS\n`include \"x\"", "0-14"},
      {"x; `include `PATH(a, \"b\") // c\n", "3-25"},
      {"`define I `include `F\n", "10-21"},
      {"`include `include \"x\"", ""},  // a directive is no macro
      {"// `include `DEFS\n", ""},
  };
  for (const auto& [text, want] : cases) {
    std::vector<vlog_parser::span::TextRange> by_macro;
    (void)scan(text, &by_macro);
    std::string got;
    for (const auto& r : by_macro) got += (got.empty() ? "" : " ") + fmt::format("{}-{}", r.start, r.end);
    EXPECT_EQ(got, want) << "text=" << testing::PrintToString(text);
  }
}

TEST(IncludeNormalize, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/./b/../c", "a/c"},
      {"../x", "../x"},  // a relative path keeps its leading ".."
      {"../../a/../x", "../../x"},
      {"/../x", "/x"},  // nothing above the root
      {"/p/src/../inc/./d.vh", "/p/inc/d.vh"},
      {"a//b/", "a/b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalize(in), want) << "path=" << in;
}

Include quoted(std::string spelling) { return Include{std::move(spelling), {}, {}, false}; }
Include angled(std::string spelling) { return Include{std::move(spelling), {}, {}, true}; }

// A graph over indexed paths without texts, for resolution under a fake file system.
IncludeGraph graph_of(std::vector<std::string> dirs, const std::vector<std::string>& indexed) {
  std::vector<Source> sources;
  for (const std::string& p : indexed) sources.push_back({p, ""});
  return IncludeGraph::build({std::move(dirs), {}}, sources, [](const std::string&) { return false; });
}

TEST(IncludeResolve, AsIf) {
  struct Case {
    std::string name;
    std::vector<std::string> indexed;
    std::optional<std::string> includer;
    Include include;
    std::vector<std::string> files;  // what the fake file system holds
    std::string want;                // "none" for no result
  };
  const std::vector<std::string> dirs = {"/p/inc1", "/p/inc2"};
  const std::vector<Case> cases = {
      {"beside the includer first",
       {},
       "/p/src/top.v",
       quoted("d.vh"),
       {"/p/src/d.vh", "/p/inc1/d.vh"},
       "/p/src/d.vh"},
      {"then the include dirs in order",
       {},
       "/p/src/top.v",
       quoted("d.vh"),
       {"/p/inc2/d.vh", "/p/inc1/d.vh"},
       "/p/inc1/d.vh"},
      {"an angle name is not looked up beside",
       {},
       "/p/src/top.v",
       angled("d.vh"),
       {"/p/src/d.vh", "/p/inc2/d.vh"},
       "/p/inc2/d.vh"},
      {"an angle name only beside: none", {}, "/p/src/top.v", angled("d.vh"), {"/p/src/d.vh"}, "none"},
      {"no includer: only the include dirs",
       {},
       std::nullopt,
       quoted("d.vh"),
       {"/p/src/d.vh", "/p/inc2/d.vh"},
       "/p/inc2/d.vh"},
      {"a bare includer name: the spelling itself", {}, "top.v", quoted("d.vh"), {"d.vh"}, "d.vh"},
      {"nothing exists", {}, "/p/src/top.v", quoted("d.vh"), {}, "none"},
      {"an absolute spelling that exists", {}, "/p/src/top.v", quoted("/q/./x.vh"), {"/q/./x.vh"}, "/q/x.vh"},
      {"an absolute spelling that does not exist",
       {},
       "/p/src/top.v",
       quoted("/inc1/x.vh"),
       {"/p/inc1/inc1/x.vh"},
       "none"},
      {"normalised after the test",
       {},
       "/p/src/top.v",
       quoted("../inc/d.vh"),
       {"/p/src/../inc/d.vh"},
       "/p/inc/d.vh"},
      {"the index spells it in another case",
       {"/p/Inc/Defs.vh"},
       "/p/src/top.v",
       quoted("../inc/defs.vh"),
       {"/p/src/../inc/defs.vh"},
       "/p/Inc/Defs.vh"},
      {"two index spellings fold alike: kept",
       {"/p/Inc/Defs.vh", "/p/INC/defs.vh"},
       "/p/src/top.v",
       quoted("../inc/defs.vh"),
       {"/p/src/../inc/defs.vh"},
       "/p/inc/defs.vh"},
      {"an exact index spelling wins",
       {"/p/inc/defs.vh", "/p/Inc/Defs.vh"},
       "/p/src/top.v",
       quoted("../inc/defs.vh"),
       {"/p/src/../inc/defs.vh"},
       "/p/inc/defs.vh"},
      {"non-ASCII letters fold too",
       {"/p/\xC3\x84.vh"},
       "/p/top.v",
       quoted("\xC3\xA4.vh"),
       {"/p/\xC3\xA4.vh"},
       "/p/\xC3\x84.vh"},
      {"the same path twice is not ambiguous",
       {"/p/A.vh", "/p//A.vh"},
       "/p/top.v",
       quoted("a.vh"),
       {"/p/a.vh"},
       "/p/A.vh"},
  };
  for (const Case& c : cases) {
    const IncludeGraph graph = graph_of(dirs, c.indexed);
    const auto exists = [&](const std::string& p) {
      return std::find(c.files.begin(), c.files.end(), p) != c.files.end();
    };
    const std::optional<std::string> got = graph.resolve_as_if(
        c.includer ? std::optional<std::string_view>(*c.includer) : std::nullopt, c.include, exists);
    EXPECT_EQ(got.value_or("none"), c.want) << c.name;
  }
}

TEST(IncludeResolve, SpellingInTheIndex) {
  const IncludeGraph graph = graph_of({}, {"/p/Top.sv", "/p/x/A.v", "/p/X/a.v", "/p/\xFF.v"});
  EXPECT_EQ(graph.as_the_index_spells_it("/p/top.sv"), "/p/Top.sv");
  EXPECT_EQ(graph.as_the_index_spells_it("/p/x/a.v"), "/p/x/a.v");      // ambiguous
  EXPECT_EQ(graph.as_the_index_spells_it("/p/X/a.v"), "/p/X/a.v");      // indexed as it is
  EXPECT_EQ(graph.as_the_index_spells_it("/p//Top.sv"), "/p//Top.sv");  // indexed, compared as paths
  EXPECT_EQ(graph.as_the_index_spells_it("/p/other.v"), "/p/other.v");
  EXPECT_EQ(graph.as_the_index_spells_it("/P/\xFF.v"), "/P/\xFF.v");  // not UTF-8: never folded
}

// A project on disk: top.v includes a.vh beside it and <b.vh> from inc/;
// a.vh and b.vh include each other; c.v includes only files that do not exist.
class IncludeProject : public testing::Test {
 protected:
  void SetUp() override {
    top = tree.write("src/top.v", "`include \"a.vh\"\n  `include <b.vh>\n`include \"gone.vh\"\n");
    a = tree.write("src/a.vh", "`include \"b.vh\"\n");
    b = tree.write("inc/b.vh", "`include \"../src/a.vh\"\n");
    c = tree.write("src/c.v", "`include \"inc\"\n`include \"/nowhere/x.vh\"\n");
    tree.folder("src/inc");
    texts = {{top, read(top)}, {a, read(a)}, {b, read(b)}, {c, read(c)}};
    std::vector<Source> sources;
    for (const auto& [p, t] : texts) sources.push_back({p, t});
    graph = IncludeGraph::build({{tree.path("inc")}, {}}, sources);
  }

  static std::string read(const std::string& p) { return tarvek_core::fs::read_text(p).value().text; }

  std::string edges(const std::string& p) const {
    const std::vector<std::string>* list = graph.edges_of(p);
    if (list == nullptr) return "none";
    std::string out;
    for (const std::string& e : *list) out += (out.empty() ? "" : " ") + e.substr(tree.root().size() + 1);
    return out;
  }

  std::string relative(const PathSet& paths) const {
    PathSet out;
    for (const std::string& p : paths) out.insert(p.substr(tree.root().size() + 1));
    return show(out);
  }

  tarvek_testing::TempTree tree;
  std::string top, a, b, c;
  std::vector<std::pair<std::string, std::string>> texts;
  IncludeGraph graph;
};

TEST_F(IncludeProject, Edges) {
  EXPECT_EQ(edges(top), "src/a.vh inc/b.vh");
  EXPECT_EQ(edges(a), "inc/b.vh");  // not beside a.vh: found in inc/
  EXPECT_EQ(edges(b), "src/a.vh");  // normalised
  EXPECT_EQ(edges(c), "none");      // a directory is not a file
  EXPECT_EQ(graph.indexed().size(), 4u);
}

TEST_F(IncludeProject, ResolvedDirectivesOfADocument) {
  const std::vector<ResolvedInclude> got = resolved(graph, top, texts[0].second);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(show(got[0].include), "\"a.vh s9-15 d0-15");
  EXPECT_EQ(got[0].paths, std::vector<std::string>{a});
  EXPECT_EQ(show(got[1].include), "<b.vh s27-33 d18-33");
  EXPECT_EQ(got[1].paths, std::vector<std::string>{b});
  // An unsaved buffer has no folder of its own: only the include directories.
  const std::vector<ResolvedInclude> unsaved = resolved(graph, std::nullopt, texts[0].second);
  ASSERT_EQ(unsaved.size(), 1u);
  EXPECT_EQ(unsaved[0].paths, std::vector<std::string>{b});
}

TEST_F(IncludeProject, Reachability) {
  EXPECT_EQ(relative(reachable_from(graph, top, texts[0].second)), "inc/b.vh src/a.vh");
  EXPECT_EQ(relative(reachable_from(graph, a, texts[1].second)), "inc/b.vh src/a.vh");  // through the cycle
  EXPECT_EQ(relative(reachable_from(graph, c, texts[3].second)), "");
  // The current text counts, not the one the graph was built from.
  EXPECT_EQ(relative(reachable_from(graph, c, "`include \"a.vh\"\n")), "inc/b.vh src/a.vh");
}

// Only a regular file is read as a source, so only one can be included: a
// FIFO beside the includer must not shadow the real file further along.
TEST(IncludeExists, RegularFilesOnly) {
  tarvek_testing::TempTree tree;
  tree.write("file.vh", "`define F\n");
  tree.folder("dir.vh");
  tree.fifo("fifo.vh");
  tree.symlink("file.vh", "to_file.vh");
  tree.symlink("fifo.vh", "to_fifo.vh");
  tree.symlink("gone.vh", "dangling.vh");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"file.vh", true},     {"dir.vh", false},      {"fifo.vh", false}, {"to_file.vh", true},
      {"to_fifo.vh", false}, {"dangling.vh", false}, {"none.vh", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(file_exists(tree.path(name)), want) << name;

  const std::string top = tree.write("src/top.v", "`include \"defs.vh\"\n");
  tree.fifo("src/defs.vh");
  const std::string defs = tree.write("inc/defs.vh", "`define D\n");
  const std::string text = "`include \"defs.vh\"\n";
  const std::vector<Source> sources = {{top, text}};
  const IncludeGraph graph = IncludeGraph::build({{tree.path("inc")}, {}}, sources);
  const std::vector<std::string>* edges = graph.edges_of(top);
  ASSERT_NE(edges, nullptr);
  EXPECT_EQ(*edges, std::vector<std::string>{defs});
}

// More sources than one task scans, a repeated path among them: the edges
// are the same whether the texts are scanned on a pool or not.
TEST(IncludeGraphBuild, ScansOnAPoolAsOnOneThread) {
  std::vector<std::string> paths;
  std::vector<std::string> texts;
  for (int k = 0; k < 150; ++k) {
    paths.push_back("/p/src/f" + std::to_string(k) + ".sv");
    texts.push_back("`include \"x" + std::to_string(k % 7) + ".vh\"\nmodule m; endmodule\n" +
                    (k % 3 == 0 ? "  `include <y.vh>\n" : ""));
  }
  std::vector<Source> sources;
  for (std::size_t k = 0; k < paths.size(); ++k) sources.push_back({paths[k], texts[k]});
  sources.push_back({paths[5], "`include \"other.vh\"\n"});  // a repeat: the first text counts
  const auto exists = [](const std::string& p) { return p.starts_with("/p/inc/"); };
  support::WorkerPool pool(3);
  const IncludeGraph alone = IncludeGraph::build({{"/p/inc"}, {}}, sources, exists);
  const IncludeGraph pooled = IncludeGraph::build({{"/p/inc"}, {}}, sources, exists, &pool);
  for (const std::string& p : paths) {
    const std::vector<std::string>* want = alone.edges_of(p);
    const std::vector<std::string>* got = pooled.edges_of(p);
    ASSERT_NE(want, nullptr) << p;
    ASSERT_NE(got, nullptr) << p;
    EXPECT_EQ(*got, *want) << p;
  }
  EXPECT_EQ(*pooled.edges_of(paths[3]), (std::vector<std::string>{"/p/inc/x3.vh", "/p/inc/y.vh"}));
  EXPECT_EQ(*pooled.edges_of(paths[5]), std::vector<std::string>{"/p/inc/x5.vh"});
}

}  // namespace includes_test
}  // namespace tarvek_server::includes
