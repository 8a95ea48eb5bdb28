#include "tarvek_core/folder_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tarvek_core/fs.h"
#include "testing/temp_tree.h"

namespace tarvek_core::folder_files {
namespace folder_files_test {

using tarvek_testing::TempTree;

TEST(FolderFiles, TellsRegularFilesAsTheSystemDoes) {
  TempTree tree;
  tree.write("inc/h.svh");
  tree.folder("inc/sub");
  tree.fifo("inc/pipe.svh");
  tree.symlink("h.svh", "inc/link.svh");
  tree.symlink("gone.svh", "inc/broken.svh");
  FolderFiles files;
  const struct {
    std::string rel;
    bool file;
  } cases[] = {
      {"inc/h.svh", true},      {"inc/sub", false},         {"inc/pipe.svh", false},
      {"inc/link.svh", true},   {"inc/broken.svh", false},  {"inc/none.svh", false},
      {"missing/h.svh", false}, {"inc/sub/../h.svh", true}, {"inc/.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(files.is_file(tree.path(c.rel)), c.file) << c.rel;
}

// Many candidates in one folder list it once; a file made there is seen
// once the watch reports it, and so is one made in a folder that was
// missing when it was first asked about.
TEST(FolderFiles, ListsAFolderOnceUntilItChanges) {
  TempTree tree;
  tree.write("inc/h.svh");
  FolderFiles files;
  const std::uint64_t before = fs::status_calls();
  for (int k = 0; k < 100; ++k) EXPECT_FALSE(files.is_file(tree.path("inc/n" + std::to_string(k) + ".svh")));
  EXPECT_TRUE(files.is_file(tree.path("inc/h.svh")));
  EXPECT_EQ(fs::status_calls() - before, 1u);

  files.refresh();
  EXPECT_EQ(files.listed(), 1u);
  tree.write("inc/new.svh");
  EXPECT_FALSE(files.is_file(tree.path("inc/new.svh")));
  files.refresh();
  EXPECT_TRUE(files.is_file(tree.path("inc/new.svh")));

  EXPECT_FALSE(files.is_file(tree.path("later/h.svh")));
  tree.write("later/h.svh");
  files.refresh();
  EXPECT_TRUE(files.is_file(tree.path("later/h.svh")));
}

}  // namespace folder_files_test
}  // namespace tarvek_core::folder_files
