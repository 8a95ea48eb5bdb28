#include "tarvek_core/folder_files.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The components of an absolute path: each is asked once whether it is a
// symbolic link when a folder beneath it is first listed.
std::uint64_t components(const std::string& path) {
  return static_cast<std::uint64_t>(std::count(path.begin(), path.end(), '/'));
}

// Many candidates in one folder list it once; a file made there is seen
// once the watch reports it, and so is one made in a folder that was
// missing when it was first asked about.
TEST(FolderFiles, ListsAFolderOnceUntilItChanges) {
  TempTree tree;
  tree.write("inc/h.svh");
  FolderFiles files;
  const std::uint64_t before = fs::status_calls();
  const std::uint64_t listed = fs::listings();
  for (int k = 0; k < 100; ++k) EXPECT_FALSE(files.is_file(tree.path("inc/n" + std::to_string(k) + ".svh")));
  EXPECT_TRUE(files.is_file(tree.path("inc/h.svh")));
  EXPECT_EQ(fs::listings() - listed, 1u);
  EXPECT_EQ(fs::status_calls() - before, 1u + components(tree.path("inc")));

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
    std::string first = {};  // a folder listed before, if any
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
      // No watched folder sees this: the link stays, what its target's path
      // names is another directory.
      {"a folder above a link's target renamed and another made in its place",
       {{"../ext/a/v1", "ip/cur"}},
       "ip/cur/inc",
       [](const TempTree& t) {
         std::filesystem::rename(t.path("ext/a"), t.path("ext/old"));
         std::filesystem::rename(t.path("ext/b"), t.path("ext/a"));
       }},
      {"a missing folder made in its parent",
       {},
       "ip/v1/sub",
       [](const TempTree& t) { t.write("ip/v1/sub/h.svh"); }},
      {"a missing folder made with its parent",
       {},
       "ip/v3/inc",
       [](const TempTree& t) { std::filesystem::rename(t.path("ip/v2"), t.path("ip/v3")); }},
      // One directory watched under two paths: what leads to a folder under
      // the second counts as well as what leads under the first.
      {"a missing folder made beneath a link to a parent of another folder",
       {{"v1", "ip/cur"}},
       "ip/cur/sub",
       [](const TempTree& t) { t.write("ip/v1/sub/h.svh"); },
       "ip/v1/inc"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.write("ip/v1/inc/other.svh");
    tree.write("ip/v1/other.svh");
    tree.write("ip/v2/inc/h.svh");
    tree.write("ip/v2/h.svh");
    tree.write("ext/a/v1/inc/other.svh");
    tree.write("ext/b/v1/inc/h.svh");
    for (const auto& [target, link] : c.links) tree.symlink(target, link);
    FolderFiles files;
    if (!c.first.empty()) {
      EXPECT_FALSE(files.is_file(tree.path(c.first + "/h.svh"))) << c.name;
    }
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

// What a warm refresh asks the system, beside many include folders: no
// folder is listed again, a link costs one look-up however many folders lie
// beneath it, a missing folder costs nothing where its parent is watched
// and one look-up where that is missing too.
TEST(FolderFiles, RefreshAsksOncePerLinkAndPerFolderNoParentWatches) {
  constexpr std::size_t kFolders = 300;
  const struct {
    const char* name;
    bool through_link;
    std::vector<std::string> missing;  // include folders that do not exist
    std::uint64_t calls;
  } cases[] = {
      {"real folders", false, {}, 0},
      {"folders beneath a link", true, {}, 1},
      {"a missing folder", false, {"ip/gone"}, 0},
      {"a missing folder beneath a link", true, {"cur/gone"}, 1},
      {"a missing folder whose parent is missing", false, {"gone/inc"}, 1},
      {"both beneath a link", true, {"cur/gone", "cur/gone2/inc"}, 2},
  };
  for (const auto& c : cases) {
    TempTree tree;
    std::vector<std::string> dirs;
    for (std::size_t k = 0; k < kFolders; ++k) {
      tree.write("ip/inc" + std::to_string(k) + "/h" + std::to_string(k) + ".svh");
      dirs.push_back(tree.path((c.through_link ? "cur/inc" : "ip/inc") + std::to_string(k)));
    }
    if (c.through_link) tree.symlink("ip", "cur");
    for (const std::string& m : c.missing) dirs.push_back(tree.path(m));
    FolderFiles files;
    const std::uint32_t list = files.list(dirs);
    for (int request = 0; request < 3; ++request) {
      const std::uint64_t calls = fs::status_calls();
      const std::uint64_t listings = fs::listings();
      files.refresh();
      ASSERT_EQ(files.holding(list, "h7.svh").size(), 1u) << c.name;
      EXPECT_TRUE(files.holding(list, "none.svh").empty()) << c.name;
      EXPECT_TRUE(files.is_file(dirs[kFolders - 1] + "/h" + std::to_string(kFolders - 1) + ".svh")) << c.name;
      if (request == 0) continue;
      EXPECT_EQ(fs::listings() - listings, 0u) << c.name << ", request " << request;
      EXPECT_EQ(fs::status_calls() - calls, c.calls) << c.name << ", request " << request;
    }
  }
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
    const std::uint64_t listed = fs::listings();
    const std::uint64_t probes = include_search::counts().probes;
    for (std::size_t k = 0; k < kFolders; ++k) {
      const std::string name = "h" + std::to_string(k) + ".svh";
      ASSERT_EQ(search.candidates(std::nullopt, name, false, exists),
                std::vector<std::string>{dirs[k] + "/" + name});
    }
    EXPECT_LE(include_search::counts().probes - probes, kFolders);
    // The first request lists each folder and asks whether it is a link.
    EXPECT_EQ(fs::listings() - listed, request == 0 ? kFolders : 0u) << "request " << request;
    EXPECT_EQ(fs::status_calls() - calls, request == 0 ? 2 * kFolders + components(tree.root()) : 0u)
        << "request " << request;
  }
}

}  // namespace folder_files_test
}  // namespace tarvek_core::folder_files
