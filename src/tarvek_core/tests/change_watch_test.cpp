/*
 * Exercises `ChangeWatch` on real temporary folders: watch some folders, alter the tree, then ask
 * `changed`. The tests pin down that a watch reports a change until it is shown to be watching
 * something, that a reported change or a failed watch lasts until `clear`, and that each folder
 * has its own filter of relevant names. The last test covers `seen_in_place`, which judges single
 * files.
 */
#include "tarvek_core/change_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tarvek_core/walk.h"
#include "testing/temp_tree.h"

namespace tarvek_core::change_watch {
namespace change_watch_test {

using tarvek_testing::TempTree;

TEST(ChangeWatch, ReportsTheChangesThatMatterUntilCleared) {
  struct Case {
    std::string name;
    std::function<void(const TempTree&)> change;
    bool changed;
  };
  // The flag is the answer expected after the change. The cases that expect false show the two
  // ways a change is left out: the filter rejects the name, or the folder itself is not watched,
  // even though its parent is.
  const Case cases[] = {
      {"nothing", [](const TempTree&) {}, false},
      {"a source written", [](const TempTree& t) { t.write("rtl/a.sv", "module b; endmodule\n"); }, true},
      {"a source created", [](const TempTree& t) { t.write("rtl/new.svh"); }, true},
      {"a source removed", [](const TempTree& t) { t.remove("rtl/a.sv"); }, true},
      {"a source renamed away",
       [](const TempTree& t) { std::rename(t.path("rtl/a.sv").c_str(), t.path("rtl/a.txt").c_str()); }, true},
      {"a folder made", [](const TempTree& t) { t.folder("rtl/sub"); }, true},
      {"a .gitignore written", [](const TempTree& t) { t.write("rtl/.gitignore", "a.sv\n"); }, true},
      {"a configuration written", [](const TempTree& t) { t.write("tarvek.toml"); }, true},
      {"a text file written", [](const TempTree& t) { t.write("rtl/notes.txt", "x"); }, false},
      {"a file in an unwatched folder", [](const TempTree& t) { t.write("other/b.sv"); }, false},
      {"the watched folder removed",
       [](const TempTree& t) {
         t.remove("rtl/a.sv");
         t.remove("rtl");
       },
       true},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh tree and watch, since both the edits and a reported change would
    // carry over into the next one.
    TempTree tree;
    tree.write("rtl/a.sv", "module a; endmodule\n");
    // Made before watching starts, so that its creation is not among the changes seen.
    tree.folder("other");
    ChangeWatch watch;
    EXPECT_TRUE(watch.changed()) << c.name;  // nothing watched yet
    ASSERT_TRUE(watch.watch(tree.root(), tarvek_core::walk::affects_walk)) << c.name;
    ASSERT_TRUE(watch.watch(tree.path("rtl"), tarvek_core::walk::affects_walk)) << c.name;
    EXPECT_TRUE(watch.watches(tree.path("rtl"))) << c.name;
    EXPECT_FALSE(watch.changed()) << c.name;
    c.change(tree);
    EXPECT_EQ(watch.changed(), c.changed) << c.name;
    // Asking does not use up the answer: a change stays reported, and a quiet watch stays quiet.
    EXPECT_EQ(watch.changed(), c.changed) << c.name << " (asked again)";
    watch.clear();
    // Clearing returns to the starting state, where nothing is watched and the answer is therefore
    // changed, even in the cases where nothing relevant happened.
    EXPECT_TRUE(watch.changed()) << c.name;
    EXPECT_FALSE(watch.watches(tree.path("rtl"))) << c.name;
  }
}

TEST(ChangeWatch, EachFolderHasItsOwnRelevantChanges) {
  TempTree tree;
  tree.folder("sub");
  ChangeWatch watch;
  ASSERT_TRUE(watch.watch(tree.root(), [](std::string_view name, bool) { return name == "tarvek.toml"; }));
  ASSERT_TRUE(watch.watch(tree.path("sub")));  // everything
  // Both changes land in the root, whose filter accepts only `tarvek.toml`, so neither counts. The
  // same kind of unrelated file does count in `sub`, which is watched without a filter.
  tree.folder("other");
  tree.write("a.sv");
  EXPECT_FALSE(watch.changed());
  tree.write("sub/notes.txt");
  EXPECT_TRUE(watch.changed());
  // The change in `sub` would otherwise keep `changed` true and hide what the root's own filter
  // does next.
  watch.clear();
  ASSERT_TRUE(watch.watch(tree.root(), [](std::string_view name, bool) { return name == "tarvek.toml"; }));
  EXPECT_FALSE(watch.changed());
  tree.write("tarvek.toml");
  EXPECT_TRUE(watch.changed());
}

// A failed watch must read as changed, since a caller told otherwise would rely on a folder nobody
// is observing.
TEST(ChangeWatch, AFolderThatCannotBeWatchedLeavesItChanged) {
  TempTree tree;
  const std::string file = tree.write("a.sv");
  ChangeWatch watch;
  EXPECT_FALSE(watch.watch(tree.path("missing")));
  EXPECT_TRUE(watch.changed());
  watch.clear();
  EXPECT_FALSE(watch.watch(file));  // not a folder
  EXPECT_TRUE(watch.changed());
  // Once something could not be watched, nothing more is until cleared.
  EXPECT_FALSE(watch.watch(tree.root()));
  // Clearing also lifts the failure: the root refused just above is now accepted.
  watch.clear();
  EXPECT_TRUE(watch.watch(tree.root()));
  EXPECT_FALSE(watch.changed());
}

TEST(ChangeWatch, FilesChangedOnlyThroughTheirOwnFolderAreSeenInPlace) {
  TempTree tree;
  const std::string plain = tree.write("plain.sv");
  const std::string linked = tree.write("linked.sv");
  const std::string hard = tree.path("hard.sv");
  // A second name for the same file, so `linked` and `hard` are equal in standing and both are
  // refused below: either can be changed through the other.
  ASSERT_EQ(::link(linked.c_str(), hard.c_str()), 0);
  const std::string link = tree.symlink(plain, "link.sv");
  // Still true although `link.sv` points here: a symbolic link does not add to the file's link
  // count. The link's own path is refused, as its content changes elsewhere.
  EXPECT_TRUE(seen_in_place(plain));
  EXPECT_FALSE(seen_in_place(linked));
  EXPECT_FALSE(seen_in_place(hard));
  EXPECT_FALSE(seen_in_place(link));
  EXPECT_FALSE(seen_in_place(tree.root()));
  EXPECT_FALSE(seen_in_place(tree.path("missing.sv")));
}

}  // namespace change_watch_test
}  // namespace tarvek_core::change_watch
