// The incremental rebuild: after any change of the file set it must give
// exactly the index a cold build gives, analysing only new and changed files.

#include "vlog_semantic/index_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/corpus.h"
#include "vlog_semantic/tests/workspace_fixture.h"
#include "vlog_semantic/text_hash.h"
#include "vlog_semantic/workspace_dump.h"

namespace vlog_semantic::workspace {
namespace index_builder_test {

using testing::Files;
using testing::views;

// Updates `builder` to `files`, checks the result against a cold build and
// the number of files analysed against `analysed`.
void update_and_compare(IndexBuilder& builder, const Files& files, std::size_t analysed, const char* step) {
  EXPECT_EQ(builder.update(views(files)), analysed) << step;
  EXPECT_EQ(dump(builder.index()), dump(testing::build(files))) << step;
}

// A class whose members come in two runs (its nested class's members between
// them) besides a package every file shares, and one that passes it on.
std::string module(const std::string& name) {
  return fmt::format(
      "`define {0}_W 8\nmodule {0}(input a); endmodule\npackage shared; int {0}_v; endpackage\n"
      "class {0}_k; int x; class inner; int y; endclass int z; endclass\n"
      "package {0}_out; import shared::*; export shared::{0}_v; export *::*; endpackage\n",
      name);
}

TEST(IndexBuilder, EqualsAColdBuildAfterEveryKindOfChange) {
  Files files = {{"a.sv", module("a")}, {"c.sv", module("c")}, {"e.sv", module("e")}};
  IndexBuilder builder;
  update_and_compare(builder, files, 3, "first build");
  update_and_compare(builder, files, 0, "nothing changed");

  files[1].second = module("c2");
  update_and_compare(builder, files, 1, "one text changed");

  files.insert(files.begin() + 1, {"b.sv", module("b")});
  update_and_compare(builder, files, 1, "a file added in the middle");

  files.erase(files.begin());
  update_and_compare(builder, files, 0, "the first file removed");

  files[0].second = "module broken(;\n/* never closed";
  files.push_back({"d.sv", module("e")});  // the same names as e.sv
  update_and_compare(builder, files, 2, "a text that fails to lex, and a twin");

  std::reverse(files.begin(), files.end());
  update_and_compare(builder, files, 0, "the same files in another order");

  files.push_back({"c.sv/", module("c3")});  // the same path spelled differently: given last, ignored
  update_and_compare(builder, files, 0, "a duplicate path");

  files.clear();
  update_and_compare(builder, files, 0, "every file removed");
  EXPECT_TRUE(builder.index().defs.empty());
  EXPECT_TRUE(builder.index().members.empty());
  EXPECT_TRUE(builder.index().exports.empty());
}

TEST(IndexBuilder, CorpusWithFilesChangedAddedAndRemoved) {
  const auto paths = tarvek_testing::corpus_files();
  if (paths.size() < 20) GTEST_SKIP() << "TARVEK_CORPUS_DIR not set or too small";
  Files files;
  for (const auto& p : paths) files.emplace_back(p.string(), tarvek_testing::read(p));
  IndexBuilder builder;
  update_and_compare(builder, files, files.size(), "cold");

  // Three files changed (one of them so that it no longer lexes), five
  // removed, two added (one sorting before every other path).
  files[3].second += "\nmodule added_to_three(input q); endmodule\n`define ADDED 1\n";
  files[10].second = "package replaced; typedef int r_t; endpackage\n";
  files[paths.size() / 2].second += "\n/* left open";
  for (int i = 0; i < 5; ++i) files.erase(files.begin() + 12 + 2 * i);
  files.emplace_back("/0-first.sv", module("first"));
  files.emplace_back(paths[7].string() + ".new.sv", files[7].second);
  update_and_compare(builder, files, 5, "changed, added and removed");
  update_and_compare(builder, files, 0, "again, unchanged");
}

// Whether the index stands for a list of texts: only the very paths with the
// very texts, whatever their order.
TEST(IndexBuilder, TellsTheTextsItWasBuiltFrom) {
  const Files files = {{"rtl/b.sv", "module b; endmodule\n"}, {"rtl/a.sv", "module a; endmodule\n"}};
  IndexBuilder builder;
  builder.update(views(files));
  struct Case {
    const char* what;
    Files files;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"the same", files, true},
      {"in another order", {files[1], files[0]}, true},
      {"a path given twice, the first text counting", {files[0], files[1], {"rtl/a.sv", "x"}}, true},
      {"a changed text", {files[0], {"rtl/a.sv", "module a2; endmodule\n"}}, false},
      {"a path spelled otherwise", {files[0], {"rtl//a.sv", files[1].second}}, false},
      {"a file more", {files[0], files[1], {"rtl/c.sv", ""}}, false},
      {"a file less", {files[0]}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(builder.built_from(views(c.files)), c.expected) << c.what;
  // With the hash given, the text itself is not read.
  std::vector<FileText> hashed = views(files);
  for (FileText& f : hashed) f.hash = hash_text(f.text);
  hashed[0].text = "anything";
  EXPECT_TRUE(builder.built_from(hashed));
}

// The stamp names the index as it stands: it stays while nothing changes
// and is new after an update (even to the same texts) and for a copy, whose
// index lives elsewhere; a move hands it over.
TEST(IndexBuilder, StampIsNewForEveryUpdateAndCopy) {
  const Files files = {{"rtl/a.sv", "module a; endmodule\n"}};
  IndexBuilder builder;
  const std::uint64_t empty = builder.stamp();
  builder.update(views(files));
  const std::uint64_t built = builder.stamp();
  EXPECT_NE(built, empty);
  EXPECT_EQ(builder.stamp(), built);
  builder.update(views(files));
  EXPECT_NE(builder.stamp(), built);
  const IndexBuilder copy = builder;
  EXPECT_NE(copy.stamp(), builder.stamp());
  const std::uint64_t before_move = builder.stamp();
  const IndexBuilder moved = std::move(builder);
  EXPECT_EQ(moved.stamp(), before_move);
  EXPECT_NE(builder.stamp(), before_move);  // NOLINT(bugprone-use-after-move): the source gets a new one
}

}  // namespace index_builder_test
}  // namespace vlog_semantic::workspace
