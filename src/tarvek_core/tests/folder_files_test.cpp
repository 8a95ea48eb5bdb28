#include "tarvek_core/folder_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tarvek_core/fs.h"
#include "tarvek_core/include_search.h"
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

// A change that puts another folder at a listed folder's path with no
// event in the folder itself: the next refresh reads what stands there now.
TEST(FolderFiles, ReadsWhatAPathNamesNowAfterAMoveAbove) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // target, link
    std::string folder;
    void (*change)(const TempTree&);
  };
  const Case cases[] = {
      {"the folder is a link retargeted",
       {{"v1", "ip/inc"}},
       "ip/inc",
       [](const TempTree& t) {
         t.symlink("v2", "ip/inc.new");
         std::filesystem::rename(t.path("ip/inc.new"), t.path("ip/inc"));
       }},
      {"a link above the folder retargeted",
       {{"v1", "ip/cur"}},
       "ip/cur/inc",
       [](const TempTree& t) {
         t.remove("ip/cur");
         t.symlink("v2", "ip/cur");
       }},
      {"a parent renamed and another made in its place",
       {},
       "ip/v1/inc",
       [](const TempTree& t) {
         std::filesystem::rename(t.path("ip/v1"), t.path("ip/old"));
         std::filesystem::rename(t.path("ip/v2"), t.path("ip/v1"));
       }},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.write("ip/v1/inc/other.svh");
    tree.write("ip/v1/other.svh");
    tree.write("ip/v2/inc/h.svh");
    tree.write("ip/v2/h.svh");
    for (const auto& [target, link] : c.links) tree.symlink(target, link);
    FolderFiles files;
    const std::vector<std::string> folders = {tree.path(c.folder)};
    const std::uint32_t list = files.list(folders);
    files.refresh();
    EXPECT_FALSE(files.is_file(tree.path(c.folder + "/h.svh"))) << c.name;
    EXPECT_TRUE(files.holding(list, "h.svh").empty()) << c.name;
    c.change(tree);
    files.refresh();
    EXPECT_TRUE(files.is_file(tree.path(c.folder + "/h.svh"))) << c.name;
    EXPECT_EQ(files.holding(list, "h.svh").size(), 1u) << c.name;
  }
}

// With nothing changed, a refresh keeps every listing: a folder under real
// folders costs no look-up, one reached through a link one.
TEST(FolderFiles, KeepsListingsNothingMoved) {
  TempTree tree;
  tree.write("rtl/h.svh");
  tree.write("ip/v1/g.svh");
  tree.symlink("v1", "ip/inc");
  tree.write("rtl/top.sv");
  FolderFiles files;
  EXPECT_TRUE(files.is_file(tree.path("rtl/h.svh")));
  EXPECT_TRUE(files.is_file(tree.path("ip/inc/g.svh")));
  tree.write("other/x.sv");  // beside no listed folder's path
  const std::uint64_t before = fs::status_calls();
  files.refresh();
  EXPECT_TRUE(files.is_file(tree.path("rtl/h.svh")));
  EXPECT_TRUE(files.is_file(tree.path("ip/inc/g.svh")));
  EXPECT_EQ(fs::status_calls() - before, 1u);
  EXPECT_EQ(files.listed(), 2u);
}

// The search over N include folders each holding its own header asks the
// system nothing per directive once the folders are listed, and probes the
// one folder holding the name.
TEST(FolderFiles, IndexesNamesForTheSearch) {
  constexpr std::size_t kFolders = 2000;
  TempTree tree;
  std::vector<std::string> dirs;
  for (std::size_t k = 0; k < kFolders; ++k) {
    tree.write("inc" + std::to_string(k) + "/h" + std::to_string(k) + ".svh");
    dirs.push_back(tree.path("inc" + std::to_string(k)));
  }
  FolderFiles files;
  const include_search::Exists exists = [&](const std::string& p) { return files.is_file(p); };
  for (int request = 0; request < 2; ++request) {
    files.refresh();
    include_search::Search search({dirs, {}}, &files);
    const std::uint64_t calls = fs::status_calls();
    const std::uint64_t probes = include_search::counts().probes;
    for (std::size_t k = 0; k < kFolders; ++k) {
      const std::string name = "h" + std::to_string(k) + ".svh";
      ASSERT_EQ(search.candidates(std::nullopt, name, false, exists),
                std::vector<std::string>{dirs[k] + "/" + name});
    }
    EXPECT_LE(include_search::counts().probes - probes, kFolders);
    EXPECT_EQ(fs::status_calls() - calls, request == 0 ? kFolders : 0u) << "request " << request;
  }
}

}  // namespace folder_files_test
}  // namespace tarvek_core::folder_files
