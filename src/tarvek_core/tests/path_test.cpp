/*
 * Checks the lexical path helpers against tables of literal paths, without creating a file. Each
 * loop prints its inputs on a mismatch, so a failing row can be told from the others. Absolute
 * paths are resolved through two entry points, which have to agree on every row.
 */
#include "tarvek_core/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek_core/discovery.h"

namespace tarvek_core::path {
namespace path_test {

TEST(Path, AbsoluteNormalisesLexically) {
  struct Case {
    std::string base, path, expected;
  };
  // An absolute path discards the base, and `..` at the root is dropped. With a relative base only
  // a named component can cancel a `..`: in `a/../../b` the first one removes `a` and the second
  // stays, giving `../b`.
  const Case cases[] = {
      {"/a/b", "../x", "/a/x"},
      {"/a/b", "/../x", "/x"},
      {"/a/b", "c", "/a/b/c"},
      {"/a/b", ".", "/a/b"},
      {"/a/b", "", "/a/b"},
      {"/a/b", "./c//d/./", "/a/b/c/d"},
      {"/a/b/", "c", "/a/b/c"},
      {"/", "..", "/"},
      {"/a", "b/../../../c", "/c"},
      {"/p", "/abs/all.f", "/abs/all.f"},
      // A relative base (the current directory was unknown): leading `..` stays.
      {".", "../x", "../x"},
      {".", "a/../../b", "../b"},
      {".", "../../x/..", "../.."},
      {".", "a/..", "."},
      {"", "a/./b", "a/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(absolute(c.base, c.path), c.expected) << c.base << " + " << c.path;
    EXPECT_EQ(config::Discovery::absolute(c.base, c.path), c.expected) << c.base << " + " << c.path;
  }
}

TEST(Path, JoinParentAndFileName) {
  EXPECT_EQ(join("/a", "b"), "/a/b");
  EXPECT_EQ(join("/", "b"), "/b");
  EXPECT_EQ(join("", "b"), "b");
  EXPECT_EQ(join("/a", "/b"), "/b");
  struct Case {
    std::string path;
    std::optional<std::string> parent;
    std::string name;
  };
  // No parent and an empty parent differ: `/` and the empty path have none, while the bare name
  // `top.f` has an empty one.
  const Case cases[] = {
      {"/a/b", "/a", "b"}, {"/a", "/", "a"},       {"/", std::nullopt, ""},
      {"a/b", "a", "b"},   {"top.f", "", "top.f"}, {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto p = parent(c.path);
    EXPECT_EQ(p ? std::optional<std::string>(*p) : std::nullopt, c.parent) << c.path;
    EXPECT_EQ(file_name(c.path), c.name) << c.path;
  }
}

// Below the first folder that holds the path, whole components only.
TEST(Path, ShownBelowTheFirstFolderHoldingIt) {
  const std::vector<std::string> folders = {"/w/rtl", "/w", "/"};
  const std::vector<std::string> none;
  struct Case {
    std::string path;
    std::string want;
  };
  // `/w/rtl2` shares only characters with `/w/rtl`, so `/w` is the folder that holds it. A folder
  // does not hold itself: `/w/rtl` is shown below `/w`, as `rtl`.
  const Case cases[] = {
      {"/w/rtl/a/c.sv", "a/c.sv"},
      {"/w/inc/m.svh", "inc/m.svh"},
      {"/w/rtl2/x.sv", "rtl2/x.sv"},
      {"/other/x.sv", "other/x.sv"},
      {"/w/rtl", "rtl"},
      {"rel/x.sv", "rel/x.sv"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_below(c.path, folders), c.want) << c.path;
  EXPECT_EQ(shown_below("/w/rtl/a.sv", none), "/w/rtl/a.sv");
}

TEST(Path, CompareGoesComponentByComponentAsBytes) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"/r/a/b", "/r/a.b", -1},  // plain string order would put `a.b` first
      {"/r/B/x.v", "/r/a.v", -1},
      {"/r/a.v", "/r/a_b", -1},
      {"/r/a", "/r/a/b", -1},
      {"/r/a/b", "/r/a/b", 0},
      {"/r/a\xFF", "/r/a~", 1},  // bytes compare unsigned
      {"/r", "r", -1},
  };
  for (const Case& c : cases) {
    const int got = compare(c.a, c.b);
    // Only the sign is compared, so the size of the result is free; the swapped call must give the
    // opposite sign.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    const int back = compare(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

}  // namespace path_test
}  // namespace tarvek_core::path
