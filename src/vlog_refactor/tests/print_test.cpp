#include "vlog_refactor/check/print.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_refactor/check/word_search.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/analyze.h"

namespace vlog_refactor::check {
namespace print_test {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

// One symbol `a` named at [10, 11) and three uses: local, external to a
// definition in a file the index does not list, external with no definitions.
vlog_semantic::Semantics sample() {
  vlog_semantic::Semantics s;
  s.scopes.emplace_back();
  s.symbols.push_back({"a", model::SymbolKind::Net, model::kRootScope, {10, 11}, {5, 12}, std::nullopt});
  s.references.push_back({"a", model::resolution::Local{model::SymbolId{0}}, {20, 21}, model::kRootScope});
  s.references.push_back({"m", model::resolution::Paths{{{"m", false}}}, {30, 31}, model::kRootScope});
  s.references.push_back({"n", model::resolution::Paths{{{"n", false}}}, {40, 41}, model::kRootScope});
  return s;
}

TEST(Print, AnchorsAndExclusions) {
  const vlog_semantic::Semantics s = sample();
  ws::ExternalResolutions ext;
  ext.targets.emplace(model::ReferenceId{1}, ws::target::Single{ws::Def{ws::FileId{7}, {1, 2}}});
  ext.targets.emplace(model::ReferenceId{2}, ws::target::Multiple{});
  const ws::WorkspaceIndex index;
  const Shifts none;
  const Print p = print(s, ext, index, "f.sv", none, {});
  ASSERT_EQ(p.references.size(), 3u);
  EXPECT_EQ(p.references[0].anchor, Anchor(anchor::Local{{10, 11}}));
  EXPECT_EQ(p.references[1].anchor, Anchor(anchor::External{{{"?", {1, 2}}}}));
  EXPECT_EQ(p.references[2].anchor, Anchor(anchor::Unresolved{}));

  // Touching ranges do not overlap; an insertion point strictly inside does.
  const std::vector<TextRange> touching = {{11, 20}};
  EXPECT_EQ(print(s, ext, index, "f.sv", none, touching).declarations.size(), 1u);
  const std::vector<TextRange> inside = {{30, 30}};
  EXPECT_EQ(print(s, ext, index, "f.sv", none, inside).declarations.size(), 1u);
  EXPECT_EQ(print(s, ext, index, "f.sv", none, inside).references.size(), 3u);
  const std::vector<TextRange> within = {{40, 40}, {10, 10}};
  EXPECT_EQ(print(s, ext, index, "f.sv", none, within).references.size(), 3u);
  const std::vector<TextRange> splitting = {{10, 11}};
  EXPECT_TRUE(print(s, ext, index, "f.sv", none, splitting).declarations.empty());
}

TEST(Print, FirstDifferenceNamesWhatChanged) {
  const auto analysed = [](const std::string& text) {
    auto [tree, table] = ws::parse_and_collect(text);
    return vlog_semantic::analyze(tree, *tree.text);
  };
  const ws::WorkspaceIndex index;
  const Shifts none;
  const auto print_of = [&](const std::string& text) {
    const auto s = analysed(text);
    return print(s, ws::resolve_external(s.references, index), index, "t.sv", none, {});
  };
  const std::string base = "module t;\n  logic a, b;\n  assign a = b;\nendmodule\n";
  EXPECT_EQ(Print::first_difference(print_of(base), print_of(base)), std::nullopt);
  EXPECT_EQ(Print::first_difference(print_of(base),
                                    print_of("module t;\n  logic a, b, c;\n  assign a = b;\nendmodule\n")),
            "the set of declarations");
  EXPECT_EQ(Print::first_difference(print_of(base),
                                    print_of("module t;\n  logic a, c;\n  assign a = c;\nendmodule\n")),
            "the declaration of `c`");
  EXPECT_EQ(Print::first_difference(print_of(base),
                                    print_of("module t;\n  logic a, b;\n  assign a = a;\nendmodule\n")),
            "`a`");
}

TEST(WatchedFiles, EditedFilesAndWholeWordMentions) {
  const std::vector<FileText> sources = {
      {"a.sv", "leaf u();"}, {"b.sv", "leaf_q u();"}, {"c.sv", "edited"}, {"d.sv", "cell(x)"}};
  const std::vector<EditGroup> groups = {{2, {}}};
  EXPECT_EQ(watched_files(sources, groups, "leaf", "cell"), (std::vector<std::uint32_t>{0, 2, 3}));
}

// Short words are found byte by byte and long ones by skipping; both must
// answer alike at the text's ends, inside longer names and after a first
// spelling that is not whole.
TEST(WordSearch, SpelledAndWholeAnywhereInTheText) {
  struct Case {
    std::string_view word;
    std::string_view text;
    bool spelled;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"a", "a", true, true},
      {"a", "ab a_", true, false},
      {"a", "x.a(", true, true},
      {"a", "", false, false},
      {"", "a", false, false},
      {"leaf", "leaf", true, true},
      {"leaf", "leaf_q leafy", true, false},
      {"leaf", "leaf_q leaf", true, true},
      {"leaf", "$leaf leaf$", true, false},
      {"leaf", "lea", false, false},
      {"shared_cell", "my_shared_cell shared_cell2\n  shared_cell u(.a(a));", true, true},
      {"shared_cell", "shared_cel shared-cell", false, false},
  };
  for (const Case& c : cases) {
    const WordSearch search(c.word);
    EXPECT_EQ(search.spelled_in(c.text), c.spelled) << c.word << " in " << c.text;
    EXPECT_EQ(search.whole_in(c.text), c.whole) << c.word << " in " << c.text;
    EXPECT_EQ(search.whole_in(c.text), scope::contains_word(c.text, c.word)) << c.word << " in " << c.text;
  }
}

TEST(WatchedFiles, OnAPoolTheSameFiles) {
  std::vector<std::string> texts;
  for (int k = 0; k < 300; ++k) texts.push_back(k % 7 == 0 ? "leaf u();" : k % 11 == 0 ? "cell(x)" : "leafy");
  std::vector<FileText> sources;
  for (const std::string& t : texts) sources.push_back({"f.sv", t});
  const std::vector<EditGroup> groups = {{5, {}}, {299, {}}};
  support::WorkerPool pool(3);
  const std::vector<std::uint32_t> alone = watched_files(sources, groups, "leaf", "cell");
  EXPECT_EQ(watched_files(sources, groups, "leaf", "cell", &pool), alone);
  EXPECT_EQ(alone.size(), 2u + 43u + 24u);
}

}  // namespace print_test
}  // namespace vlog_refactor::check
