#include "vlog_refactor/check/print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace print_test
}  // namespace vlog_refactor::check
