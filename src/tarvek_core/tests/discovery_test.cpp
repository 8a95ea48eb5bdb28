/*
 * Builds small directory trees in a temporary folder and checks which configuration a `Discovery`
 * gives for a directory inside them. The search climbs from the asked directory towards the root,
 * takes the nearest `tarvek.toml` or `.tarvek.toml`, and stops at a directory holding `.git`.
 * Results are kept by directory inside the object, so a test that changes files between two calls
 * depends on which object it asks. Failures come back in the result, which is why `ok()` is tested
 * first.
 */
#include "tarvek_core/discovery.h"

#include <gtest/gtest.h>

#include <string>

#include "tarvek_core/fs.h"
#include "testing/temp_tree.h"

namespace tarvek_core::config {
namespace discovery_test {

using tarvek_testing::TempTree;

// Each case gets its own tree and its own `Discovery`, so no cached result reaches the next one.
// An empty expected `indent` means that no file was found or that the found one does not set it.
TEST(Discovery, FindsTheNearestFileAndJoinsItsFilelist) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, text ("/" suffix: directory)
    std::string ask;                                         // relative directory
    std::optional<std::size_t> indent;
    std::optional<std::string> filelist;  // relative to the tree
  };
  const Case cases[] = {
      {"in the directory", {{"r/.git/", ""}, {"r/tarvek.toml", "indent = 2"}}, "r", 2, {}},
      {"from a parent", {{"r/.git/", ""}, {"r/tarvek.toml", "indent = 2"}, {"r/a/b/", ""}}, "r/a/b", 2, {}},
      {"nearest wins",
       {{"r/.git/", ""}, {"r/tarvek.toml", "indent = 2"}, {"r/a/.tarvek.toml", "indent = 5"}},
       "r/a",
       5,
       {}},
      {"tarvek.toml before .tarvek.toml",
       {{"r/tarvek.toml", "indent = 3"}, {"r/.tarvek.toml", "indent = 4"}},
       "r",
       3,
       {}},
      {"directory named tarvek.toml skipped",
       {{"r/tarvek.toml/", ""}, {"r/.tarvek.toml", "indent = 4"}},
       "r",
       4,
       {}},
      {".git directory stops the search",
       {{"tarvek.toml", "indent = 6"}, {"r/.git/", ""}, {"r/a/", ""}},
       "r/a",
       {},
       {}},
      {".git file stops the search", {{"tarvek.toml", "indent = 6"}, {"r/.git", "gitdir: x"}}, "r", {}, {}},
      {"asked directory normalised",
       {{"r/.git/", ""}, {"r/tarvek.toml", "filelist = \"lists/all.f\""}},
       "r/./x/..",
       {},
       "r/lists/all.f"},
      {"filelist normalised", {{"r/tarvek.toml", "filelist = \"../top/./all.f\""}}, "r", {}, "top/all.f"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    for (const auto& [rel, text] : c.files) {
      if (rel.back() == '/') {
        tree.folder(rel);
      } else {
        tree.write(rel, text);
      }
    }
    tree.folder(c.ask);
    Discovery discovery;
    const auto got = discovery.for_dir(tree.path(c.ask));
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
    EXPECT_EQ(got->indent, c.indent) << c.name;
    // With `../top/./all.f` written in `r/tarvek.toml`, the join gives `r/../top/./all.f`, which
    // must come back as `top/all.f` under the tree.
    const std::optional<std::string> filelist =
        c.filelist ? std::optional<std::string>(tree.path(*c.filelist)) : std::nullopt;
    EXPECT_EQ(got->filelist, filelist) << c.name;
  }
}

TEST(Discovery, AbsoluteFilelistStaysAsWritten) {
  TempTree tree;
  tree.write("tarvek.toml", "filelist = \"/abs/all.f\"");
  Discovery discovery;
  const auto got = discovery.for_dir(tree.root());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->filelist, "/abs/all.f");
}

TEST(Discovery, CachesEveryVisitedDirectoryAndNeverRereads) {
  TempTree tree;
  tree.folder("r/.git");
  tree.folder("r/a/b");
  tree.write("tarvek.toml", "indent = 7");  // above the repository: never found
  Discovery discovery;
  const auto got = discovery.for_dir(tree.path("r/a/b"));
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), FileConfig{});
  // The search visits `r/a/b`, `r/a` and `r`, then ends at `r/.git`. The empty result is stored
  // for each of these three, and the tree's root gets no entry.
  EXPECT_EQ(discovery.cache().size(), 3u);
  for (const char* dir : {"r/a/b", "r/a", "r"}) {
    EXPECT_TRUE(discovery.cache().count(tree.path(dir))) << dir;
  }
  // A configuration file added later is not seen by the same discovery.
  tree.write("r/a/tarvek.toml", "indent = 2");
  EXPECT_EQ(discovery.for_dir(tree.path("r/a/b")).value(), FileConfig{});
  EXPECT_EQ(Discovery().for_dir(tree.path("r/a/b")).value().indent, 2u);
}

TEST(Discovery, ASearchWithoutRepositoryEndsAtTheRoot) {
  TempTree tree;
  tree.folder("a");
  Discovery discovery;
  const auto got = discovery.for_dir(tree.path("a"));
  ASSERT_TRUE(got.ok()) << got.error();
  // Unless a directory above the temporary folder is a repository, the search reached `/`.
  bool repository_above = false;
  // The cache lists the directories the search visited, so a `.git` in one of them explains an
  // early stop. Any kind but `missing` counts, because a `.git` file ends the search as a
  // directory does.
  for (const auto& [dir, config] : discovery.cache()) {
    repository_above = repository_above || fs::kind_of(dir + "/.git") != fs::Kind::missing;
  }
  if (!repository_above) {
    EXPECT_TRUE(discovery.cache().count("/"));
  }
  EXPECT_TRUE(discovery.cache().count(tree.path("a")));
}

TEST(Discovery, ErrorsNameTheFileAndAreNotCached) {
  TempTree tree;
  const std::string file = tree.write("r/tarvek.toml", "indent = 2\nindent = 3\n");
  tree.folder("r/.git");
  Discovery discovery;
  const auto got = discovery.for_dir(tree.path("r"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), file + ":2: duplicate key `indent`");
  EXPECT_TRUE(discovery.cache().empty());

  // The failed search left no entry, so the same object reads the corrected file.
  tree.write("r/tarvek.toml", "indent = 3\n");
  EXPECT_EQ(discovery.for_dir(tree.path("r")).value().indent, 3u);

  tree.write("s/tarvek.toml", "indent = \xFF");
  const auto bad = discovery.for_dir(tree.path("s"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), tree.path("s/tarvek.toml") + ": stream did not contain valid UTF-8");
}

TEST(Discovery, ConfigurationThatIsNoRegularFileIsPassedOver) {
  TempTree tree;
  tree.folder("r/.git");
  // Opening a fifo to read can block until a writer comes, and `/dev/zero` never ends, so the kind
  // has to be checked before reading.
  tree.fifo("r/tarvek.toml");
  tree.symlink("/dev/zero", "r/.tarvek.toml");
  Discovery discovery;
  const auto got = discovery.for_dir(tree.path("r"));
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), FileConfig{});
}

TEST(Discovery, RelativeDirectoriesUseTheBase) {
  TempTree tree;
  tree.folder("r/.git");
  tree.write("r/x/tarvek.toml", "line-length = 120");
  Discovery discovery(tree.path("r"));
  EXPECT_EQ(discovery.for_dir("x").value().line_length, 120u);
  EXPECT_EQ(discovery.for_dir("x/../x/.").value().line_length, 120u);
  // `.` is `r` itself: the file in `r/x` lies below it and is not looked at.
  EXPECT_EQ(discovery.for_dir(".").value().line_length, std::nullopt);
}

}  // namespace discovery_test
}  // namespace tarvek_core::config
