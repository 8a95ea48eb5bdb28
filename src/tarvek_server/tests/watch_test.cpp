/*
 * Tables of strings and wanted results for deciding which changed paths matter, quoting a path
 * inside a glob, and turning the URIs of file operations into paths. No test creates a file, so
 * the results have to follow from the strings alone.
 */
#include "tarvek_server/project/watch.h"

#include <gtest/gtest.h>

#include "tarvek_server/project/file_ops.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server {
namespace watch_test {

TEST(Watch, Watched) {
  struct Case {
    std::string path;
    std::optional<std::string> filelist;
    bool want;
  };
  // The extension must be lower case with a name before it: `.v` alone fails, while `..v` has the
  // name `.`. The file list is compared as a whole path, case included, once `.` and doubled
  // slashes are gone.
  const Case cases[] = {
      {"src/top.sv", std::nullopt, true},
      {"src/top.v", std::nullopt, true},
      {"src/top.vh", std::nullopt, true},
      {"src/top.svh", std::nullopt, true},
      {"src/top.SV", std::nullopt, false},
      {"src/.v", std::nullopt, false},
      {"src/..v", std::nullopt, true},
      {"src/notes.txt", std::nullopt, false},
      {"src/v", std::nullopt, false},
      {"src/top.", std::nullopt, false},
      {"src/a.sv.bak", std::nullopt, false},
      {"/p/lists/files.f", "/p/lists/files.f", true},
      {"a/./lists//files.f", "a/lists/files.f", true},
      {"a/lists/Files.f", "a/lists/files.f", false},
      {"a/other.f", "a/lists/files.f", false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> list =
        c.filelist ? std::optional<std::string_view>(*c.filelist) : std::nullopt;
    EXPECT_EQ(watch::watched(c.path, list), c.want) << c.path << " / " << c.filelist.value_or("-");
  }
}

TEST(Watch, EscapedGlob) {
  EXPECT_EQ(watch::escape_glob("/p/lists/files.f"), "/p/lists/files.f");
  EXPECT_EQ(watch::escape_glob("/p/[x]{a,b}/*?\\.f"), "/p/\\[x\\]\\{a,b\\}/\\*\\?\\\\.f");
}

TEST(FileOps, PathsOfUris) {
  struct Case {
    std::string uri;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"file:///proj/rtl/../top.v", "/proj/top.v"},
      {"file:///proj/./a//b.sv", "/proj/a/b.sv"},
      {"file:///a%20b.v", "/a b.v"},
      {"untitled:Untitled-1", std::nullopt},
      {"https://example.com/a.v", std::nullopt},
      {"not a uri", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(file_ops::path_of(c.uri), c.want) << c.uri;

  // Each side of a rename is judged alone: the first pair yields only its old path, the second
  // only its new one.
  const std::vector<params::FileRename> renames = {{"file:///p/a.txt", "untitled:x"},
                                                   {"nope", "file:///p/b.sv"}};
  EXPECT_EQ(file_ops::renamed(renames), (std::vector<std::string>{"/p/a.txt", "/p/b.sv"}));
  // The web folder is dropped, the others keep their order, and `%2F` becomes a slash.
  EXPECT_EQ(server::folder_paths({"https://x/y", "file:///w/two", "file:///w/a%2Fb"}),
            (std::vector<std::string>{"/w/two", "/w/a/b"}));
}

}  // namespace watch_test
}  // namespace tarvek_server
