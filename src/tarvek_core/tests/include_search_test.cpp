#include "tarvek_core/include_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tarvek_core/path.h"

namespace tarvek_core::include_search {
namespace include_search_test {

// The first candidate, with no working folders: what most compilers take.
// Relative paths too: the refactorings hold the files of a project by the
// paths they were given, which tests give relative to a folder.
TEST(IncludeSearch, FirstIsWhereACompilerLooks) {
  struct Case {
    const char* name;
    std::optional<std::string> includer;
    std::string spelling;
    bool angle;
    std::vector<std::string> dirs;
    std::vector<std::string> files;  // what exists, as the candidates spell it
    std::string want;                // "none" when nothing is found
  };
  const std::vector<std::string> two = {"rtl/inc", "rtl/more"};
  const Case cases[] = {
      {"beside first", "rtl/a/top.sv", "m.svh", false, two, {"rtl/a/m.svh", "rtl/inc/m.svh"}, "rtl/a/m.svh"},
      {"then the folders in order",
       "rtl/a/top.sv",
       "m.svh",
       false,
       two,
       {"rtl/inc/m.svh", "rtl/more/m.svh"},
       "rtl/inc/m.svh"},
      {"angle brackets skip the includer's folder",
       "rtl/a/top.sv",
       "m.svh",
       true,
       two,
       {"rtl/a/m.svh", "rtl/more/m.svh"},
       "rtl/more/m.svh"},
      {"a parent step is normalised",
       "rtl/a/top.sv",
       "../b/m.svh",
       false,
       {},
       {"rtl/a/../b/m.svh"},
       "rtl/b/m.svh"},
      {"absolute as it stands",
       "rtl/a/top.sv",
       "/x/m.svh",
       false,
       two,
       {"/x/m.svh", "rtl/inc//x/m.svh"},
       "/x/m.svh"},
      {"absolute and missing: nothing else",
       "rtl/a/top.sv",
       "/x/m.svh",
       false,
       two,
       {"rtl/inc/x/m.svh"},
       "none"},
      {"an unsaved includer has no folder",
       std::nullopt,
       "m.svh",
       false,
       two,
       {"m.svh", "rtl/more/m.svh"},
       "rtl/more/m.svh"},
      {"a bare includer stands in the current folder", "top.sv", "m.svh", false, {}, {"m.svh"}, "m.svh"},
      {"found nowhere", "rtl/a/top.sv", "m.svh", false, two, {"rtl/b/m.svh"}, "none"},
  };
  for (const Case& c : cases) {
    const auto exists = [&](const std::string& p) {
      return std::find(c.files.begin(), c.files.end(), p) != c.files.end();
    };
    const std::vector<std::string> got = candidates(c.includer, c.spelling, c.angle, {c.dirs, {}}, exists);
    EXPECT_EQ(got.empty() ? "none" : got.front(), c.want) << c.name;
  }
}

// Every file some tool may take: beside the includer, along the include
// folders and in the working folders, each once however it is reached.
TEST(IncludeSearch, FindsEveryFileAToolMayTake) {
  struct Case {
    const char* name;
    std::string spelling;
    bool angle;
    std::vector<std::string> dirs;
    std::vector<std::string> files;  // what exists, as the candidates spell it
    std::vector<std::string> want;
  };
  const std::vector<std::string> inc = {"rtl/inc"};
  const Case cases[] = {
      {"beside and in a folder",
       "m.svh",
       false,
       inc,
       {"rtl/a/m.svh", "rtl/inc/m.svh"},
       {"rtl/a/m.svh", "rtl/inc/m.svh"}},
      {"beside and in the working folder",
       "m.svh",
       false,
       inc,
       {"rtl/a/m.svh", "rtl/m.svh"},
       {"rtl/a/m.svh", "rtl/m.svh"}},
      {"all three",
       "m.svh",
       false,
       inc,
       {"rtl/m.svh", "rtl/inc/m.svh", "rtl/a/m.svh"},
       {"rtl/a/m.svh", "rtl/inc/m.svh", "rtl/m.svh"}},
      {"one file reached twice counts once",
       "m.svh",
       false,
       {"rtl/a", "rtl/a/"},
       {"rtl/a/m.svh", "rtl/a//m.svh"},
       {"rtl/a/m.svh"}},
      {"angle brackets skip the includer's folder only",
       "m.svh",
       true,
       inc,
       {"rtl/a/m.svh", "rtl/m.svh"},
       {"rtl/m.svh"}},
      {"a parent step names one file",
       "../m.svh",
       false,
       {"rtl/a/x"},
       {"rtl/a/../m.svh", "rtl/a/x/../m.svh"},
       {"rtl/m.svh", "rtl/a/m.svh"}},
      {"absolute: itself alone", "/x/m.svh", false, inc, {"/x/m.svh", "rtl/inc//x/m.svh"}, {"/x/m.svh"}},
      {"found nowhere", "m.svh", false, inc, {"rtl/b/m.svh"}, {}},
  };
  for (const Case& c : cases) {
    const auto exists = [&](const std::string& p) {
      return std::find(c.files.begin(), c.files.end(), p) != c.files.end();
    };
    const std::vector<std::string> working = {"rtl"};
    EXPECT_EQ(candidates("rtl/a/top.sv", c.spelling, c.angle, {c.dirs, working}, exists), c.want) << c.name;
  }
}

// One request resolves each form once: the same spelling from another file
// of the folder asks nothing again, from another folder it does, since the
// file beside it may differ.
TEST(IncludeSearch, ResolvesEachFormOnce) {
  const std::vector<std::string> dirs = {"inc"};
  const std::vector<std::string> working = {"."};
  Search search({dirs, working});
  std::vector<std::string> asked;
  const Exists exists = [&](const std::string& p) {
    asked.push_back(p);
    return p == "a/m.svh" || p == "inc/m.svh";
  };
  using Paths = std::vector<std::string>;
  EXPECT_EQ(search.candidates("a/x.sv", "m.svh", false, exists), (Paths{"a/m.svh", "inc/m.svh"}));
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(search.candidates("a/y.sv", "m.svh", false, exists), (Paths{"a/m.svh", "inc/m.svh"}));
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(search.candidates("b/y.sv", "m.svh", false, exists), (Paths{"inc/m.svh"}));
  EXPECT_EQ(asked.size(), 6u);
  EXPECT_EQ(search.candidates("b/y.sv", "m.svh", true, exists), (Paths{"inc/m.svh"}));
  EXPECT_EQ(search.candidates("a/y.sv", "m.svh", true, exists), (Paths{"inc/m.svh"}));
  EXPECT_EQ(asked.size(), 8u);
}

// Thousands of include folders holding one name: every one is a candidate,
// once, in the folders' order.
TEST(IncludeSearch, KeepsManyCandidatesInOrder) {
  std::vector<std::string> dirs;
  for (int k = 0; k < 3000; ++k) dirs.push_back("inc" + std::to_string(k));
  dirs.push_back("inc7");
  const Exists exists = [](const std::string&) { return true; };
  const std::uint64_t compared = counts().compared;
  const std::vector<std::string> got = candidates("top.sv", "h.svh", true, {dirs, {}}, exists);
  // Kept once by hashing: a scan of the candidates kept would compare
  // millions of paths.
  EXPECT_LE(counts().compared - compared, 2 * dirs.size());
  ASSERT_EQ(got.size(), 3000u);
  EXPECT_EQ(got.front(), "inc0/h.svh");
  EXPECT_EQ(got.back(), "inc2999/h.svh");
}

// A search that looks names up in an index finds the files a probe of
// every folder finds, in the same order, under every form of spelling.
TEST(IncludeSearch, AnIndexFindsWhatProbingFinds) {
  struct Case {
    const char* name;
    std::optional<std::string> includer;
    std::string spelling;
    bool angle;
    std::vector<std::string> dirs;
    std::vector<std::string> files;  // normalised
  };
  const std::vector<std::string> two = {"rtl/inc", "rtl/more"};
  const Case cases[] = {
      {"beside, the folders, the working folder",
       "rtl/a/top.sv",
       "m.svh",
       false,
       two,
       {"rtl/a/m.svh", "rtl/more/m.svh", "rtl/inc/m.svh", "rtl/m.svh", "rtl/b/m.svh"}},
      {"angle brackets", "rtl/a/top.sv", "m.svh", true, two, {"rtl/a/m.svh", "rtl/more/m.svh"}},
      {"one folder spelled three ways",
       "rtl/a/top.sv",
       "m.svh",
       false,
       {"rtl/a/", "rtl/a", "rtl/./a"},
       {"rtl/a/m.svh"}},
      {"the includer's folder among the folders",
       "rtl/inc/top.sv",
       "m.svh",
       false,
       two,
       {"rtl/inc/m.svh", "rtl/more/m.svh"}},
      {"a subfolder",
       "rtl/a/top.sv",
       "x/m.svh",
       false,
       two,
       {"rtl/inc/x/m.svh", "rtl/more/x/m.svh", "rtl/x/m.svh"}},
      {"a parent step", "rtl/a/top.sv", "../m.svh", false, {"rtl/a/x"}, {"rtl/m.svh", "rtl/a/m.svh"}},
      {"a current-folder step", "rtl/a/top.sv", "./m.svh", false, two, {"rtl/a/m.svh", "rtl/inc/m.svh"}},
      {"an unsaved includer", std::nullopt, "m.svh", false, two, {"m.svh", "rtl/more/m.svh"}},
      {"a bare includer", "top.sv", "m.svh", false, {"."}, {"m.svh"}},
      {"absolute", "rtl/a/top.sv", "/x/m.svh", false, two, {"/x/m.svh"}},
      {"a folder, not a file", "rtl/a/top.sv", "inc", false, {"rtl"}, {"rtl/inc/m.svh"}},
      {"found nowhere", "rtl/a/top.sv", "m.svh", false, two, {"rtl/b/m.svh"}},
  };
  for (const Case& c : cases) {
    const auto exists = [&](const std::string& p) {
      return std::find(c.files.begin(), c.files.end(), path::normalize(p)) != c.files.end();
    };
    const std::vector<std::string> working = {"rtl"};
    HeldFiles held;
    for (const std::string& f : c.files) held.add(f);
    Search search({c.dirs, working}, &held);
    EXPECT_EQ(search.candidates(c.includer, c.spelling, c.angle, exists),
              candidates(c.includer, c.spelling, c.angle, {c.dirs, working}, exists))
        << c.name;
  }
}

// N include folders each holding its own header, each included once: with
// an index a directive asks about the file beside its includer and the one
// folder that holds its name, not about every folder.
TEST(IncludeSearch, LooksANameUpRatherThanProbingEveryFolder) {
  constexpr std::size_t kFolders = 2000;
  std::vector<std::string> dirs;
  HeldFiles held;
  for (std::size_t k = 0; k < kFolders; ++k) {
    dirs.push_back("inc" + std::to_string(k));
    held.add("inc" + std::to_string(k) + "/h" + std::to_string(k) + ".svh");
  }
  const Exists exists = [](const std::string&) { return true; };
  Search search({dirs, {}}, &held);
  const std::uint64_t probes = counts().probes;
  for (std::size_t k = 0; k < kFolders; ++k) {
    const std::string name = "h" + std::to_string(k) + ".svh";
    ASSERT_EQ(search.candidates("u.sv", name, true, exists), std::vector<std::string>{dirs[k] + "/" + name});
  }
  EXPECT_LE(counts().probes - probes, kFolders);
}

}  // namespace include_search_test
}  // namespace tarvek_core::include_search
