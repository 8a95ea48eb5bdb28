/*
 * Writes filelists and source files into a temporary tree, expands the lists and compares the
 * sources, include directories, defines, warnings and missing names that come out. Most tests go
 * through `expand_at`, which gives a `Reader` the tree's root as base and a fixed set of
 * variables, so the process environment plays no part; two call `read` directly instead. Expected
 * texts hold `{R}` for the root, filled in by `at`, because the temporary path differs between
 * runs. Only a top list that cannot be read is an error; trouble further down becomes a warning
 * and expansion goes on.
 */
#include "tarvek_core/filelist.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tarvek_core/path.h"
#include "testing/temp_tree.h"

namespace tarvek_core::filelist {
namespace filelist_test {

using tarvek_testing::TempTree;
using Strings = std::vector<std::string>;
using Defines = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Replaces every `{R}` with the tree's root.
std::string at(const TempTree& tree, std::string text) {
  // The search resumes at the start of the inserted root, so the loop ends only if the root itself
  // holds no `{R}`.
  for (std::size_t p = text.find("{R}"); p != std::string::npos; p = text.find("{R}", p)) {
    text.replace(p, 3, tree.root());
  }
  return text;
}

Strings at(const TempTree& tree, const Strings& texts) {
  Strings out;
  for (const std::string& t : texts) out.push_back(at(tree, t));
  return out;
}

// The lambda holds its own copy of the map, so the look-up stays valid after this function
// returns. `EMPTY` is set to nothing while an unknown name gives `nullopt`: the first expands
// silently, the second with a warning. `std::less<>` lets `find` take a `string_view` without
// building a string.
EnvLookup fake_env(const TempTree& tree) {
  std::map<std::string, std::string, std::less<>> vars = {
      {"TOP", tree.root()}, {"SP", "sp ace.v"}, {"EMPTY", ""},       {"X", "rtl/a.v"},
      {"A", "rtl/"},        {"B", "a.v"},       {"1abc", "rtl/b.v"},
  };
  return [vars](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

Filelist expand_at(const TempTree& tree, const std::string& top) {
  // A new `Reader` for each call starts with no record of lists already read. The check is an
  // `EXPECT` because an `ASSERT` cannot be used in a function that returns a value; on failure the
  // empty `Filelist` lets the caller's comparisons run and report too.
  auto got = Reader(tree.root(), fake_env(tree)).expand(top);
  EXPECT_TRUE(got.ok()) << top << ": " << got.error();
  return got.ok() ? std::move(got).value() : Filelist{};
}

TEST(Filelist, ReadsOneList) {
  struct Case {
    std::string text;
    Strings files, warnings;  // {R} is the tree, {L} the list's path
    Strings incdirs = {};
    Defines defines = {};
    // True when an option was skipped that may have defined macros, so a caller knows `defines`
    // may be incomplete. `-F`, `-define` and a bare `+define` set it; `-v` and `+libext+.v` do
    // not.
    bool skipped_defines = false;
  };
  // Some rows turn on small differences. Variables expand after the line is split, so `$SP` stays
  // the one word `sp ace.v`. A name runs as far as it can: `$A_x` asks for `A_x`, not `A`. In
  // `$$X` the first `$` stays and `X` expands, giving `$rtl/a.v`. Sources are stored once however
  // they are spelled, while repeated include directories and defines are kept. An option's
  // argument must stand on its own line, so `-f` followed by a line break names no list and
  // `rtl/a.v` below it is a source.
  const Case cases[] = {
      {"rtl/a.v // comment\n# all lines like this\na#b.v\n  // x rtl/b.v\nrtl/b.v #c",
       {"{R}/rtl/a.v", "{R}/a#b.v", "{R}/rtl/b.v"},
       {}},
      {"rtl/a.v\r\n\r\nrtl/b.v", {"{R}/rtl/a.v", "{R}/rtl/b.v"}, {}},
      {"rtl/a.v rtl/b.v\t\xC2\xA0sub/x.v", {"{R}/rtl/a.v", "{R}/rtl/b.v", "{R}/sub/x.v"}, {}},
      {"rtl/a.v\n./rtl/a.v\nrtl/../rtl/a.v\n{R}/rtl/a.v\nrtl//a.v", {"{R}/rtl/a.v"}, {}},
      {"nope.v\n\nrtl",
       {},
       {"{L}:1: no such file `nope.v`, skipping it", "{L}:3: no such file `rtl`, skipping it"}},
      {"$TOP/rtl/a.v\n${TOP}/rtl/b.v\n$SP\n${A}${B}\n$1abc",
       {"{R}/rtl/a.v", "{R}/rtl/b.v", "{R}/sp ace.v"},
       {}},
      {"$UNSET/rtl/a.v",
       {},
       {"{L}:1: `UNSET` is not set, expanding it to nothing", "{L}:1: no such file `/rtl/a.v`, skipping it"}},
      {"$A_x $$X",
       {},
       {"{L}:1: `A_x` is not set, expanding it to nothing", "{L}:1: no such file `$rtl/a.v`, skipping it"}},
      {"$ $.v ${} ${TOP",
       {},
       {"{L}:1: no such file `$`, skipping it", "{L}:1: no such file `$.v`, skipping it",
        "{L}:1: no such file `${}`, skipping it", "{L}:1: no such file `${TOP`, skipping it"}},
      {"$EMPTY ${EMPTY} rtl/a.v", {"{R}/rtl/a.v"}, {}},
      {"+incdir+inc+../common+ +incdir+/abs/inc +incdir++ +incdir+inc",
       {},
       {},
       {"{R}/inc", fmt::format("{}/common", "{R}/.."), "/abs/inc", "{R}/inc"}},
      {"+define+A+B=1+C= +define+=x+D=a=b +define+A",
       {},
       {},
       {},
       {{"A", {}}, {"B", "1"}, {"C", ""}, {"", "x"}, {"D", "a=b"}, {"A", {}}}},
      {"-v rtl/a.v\n+libext+.v\n-sv",
       {"{R}/rtl/a.v"},
       {"{L}:1: ignoring unsupported option `-v`", "{L}:2: ignoring unsupported option `+libext+.v`",
        "{L}:3: ignoring unsupported option `-sv`"}},
      // `-F` names a list that is not read; its argument is never a source.
      // Its list may define macros too.
      {"-F rtl/a.v rtl/b.v\n-F\nsub/x.v",
       {"{R}/rtl/b.v", "{R}/sub/x.v"},
       {"{L}:1: ignoring unsupported option `-F`", "{L}:2: ignoring unsupported option `-F`"},
       {},
       {},
       true},
      // Verilator's `-DNAME=VALUE` is one define, whose value keeps its `+`.
      {"-DCHK -DW=8 rtl/a.v -DP=a+b +define+X",
       {"{R}/rtl/a.v"},
       {},
       {},
       {{"CHK", {}}, {"W", "8"}, {"P", "a+b"}, {"X", {}}}},
      // Other tools' defines are skipped, with the word they take; what they
      // define is unknown.
      {"-define CHK rtl/a.v\n-D W rtl/b.v",
       {"{R}/rtl/a.v", "{R}/rtl/b.v"},
       {"{L}:1: ignoring unsupported option `-define`", "{L}:2: ignoring unsupported option `-D`"},
       {},
       {},
       true},
      {"+define -DEFINE_X",
       {},
       {"{L}:1: ignoring unsupported option `+define`", "{L}:1: ignoring unsupported option `-DEFINE_X`"},
       {},
       {},
       true},
      // As verilator reads its lists, double quotes keep white space in a
      // word and are dropped; `\"` is a quote.
      {"+define+OVR=\"`undef L `define L .a(b), .c(d)\" \"sp ace.v\" +define+S=\\\"hi\\\" r\"tl/\"a.v",
       {"{R}/sp ace.v", "{R}/rtl/a.v"},
       {},
       {},
       {{"OVR", "`undef L `define L .a(b), .c(d)"}, {"S", "\"hi\""}}},
      {"-f\nrtl/a.v\n-f // sub/s.f\n-f # x",
       {"{R}/rtl/a.v"},
       {"{L}:1: `-f` names no filelist", "{L}:3: `-f` names no filelist", "{L}:4: `-f` names no filelist"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    // The same files serve each row. `rtl` exists too, but as a folder, and a list naming it gets
    // the warning for a file that does not exist.
    for (const char* f : {"rtl/a.v", "rtl/b.v", "a#b.v", "sp ace.v", "sub/x.v"}) tree.write(f);
    const std::string list = tree.write("top.f", at(tree, c.text));
    const Filelist got = expand_at(tree, list);
    Strings warnings = at(tree, c.warnings);
    // Each expected warning begins with `{L}`, three characters long, so the list's path replaces
    // exactly that prefix.
    for (std::string& w : warnings) w.replace(0, 3, list);
    EXPECT_EQ(got.files, at(tree, c.files)) << c.text;
    EXPECT_EQ(got.warnings, warnings) << c.text;
    Strings incdirs;
    // `{R}/../common` lies beside the tree, not in it, and is compared in normalised form as
    // `Reader` stores it.
    for (const std::string& d : at(tree, c.incdirs)) incdirs.push_back(path::normalize(d));
    EXPECT_EQ(got.incdirs, incdirs) << c.text;
    EXPECT_EQ(got.defines, c.defines) << c.text;
    EXPECT_EQ(got.skipped_defines, c.skipped_defines) << c.text;
  }
}

TEST(Filelist, NestedListsResolveAgainstTheirOwnDirectoryAndAreReadOnce) {
  TempTree tree;
  tree.write("rtl/a.v");
  tree.write("rtl/b.v");
  tree.write("sub/x.v");
  tree.write("top.f", "rtl/a.v\n-f top.f\n-f $EMPTY sub/s.f rtl/a.v\nrtl/b.v\n-f ./sub/../sub/s.f\n");
  tree.write("sub/s.f", "../rtl/b.v x.v\n-f ../top.f\n+incdir+inc\n");
  // A bare name resolves against the current directory, and warnings name the lists as joined.
  const std::string cwd = fs::current_dir();
  // The current directory belongs to the whole process, so it is put back before anything is
  // compared. `expand_at` uses `EXPECT`, so a failed expansion cannot leave the test in between.
  ASSERT_EQ(::chdir(tree.root().c_str()), 0);
  const Filelist got = expand_at(tree, "top.f");
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(got.files, at(tree, Strings{"{R}/rtl/a.v", "{R}/rtl/b.v", "{R}/sub/x.v"}));
  EXPECT_EQ(got.incdirs, at(tree, Strings{"{R}/sub/inc"}));
  EXPECT_EQ(got.warnings, (Strings{
                              "top.f:2: filelist `top.f` was already included, skipping it",
                              "sub/s.f:2: filelist `../top.f` was already included, skipping it",
                              "top.f:5: filelist `./sub/../sub/s.f` was already included, skipping it",
                          }));
}

TEST(Filelist, NestingStopsBelow256Levels) {
  TempTree tree;
  tree.write("deep.v");
  // `l0.f` is depth 0 and each list names the next, so `l256.f` is the deepest one read. `l257.f`
  // exists, so the warning can only come from the limit. `deep.v` stands after the refused `-f`,
  // which shows that the rest of `l256.f` is still expanded.
  for (int i = 0; i <= 257; ++i) {
    tree.write(fmt::format("l{}.f", i), fmt::format("-f l{}.f{}", i + 1, i == 256 ? "\ndeep.v" : ""));
  }
  const Filelist got = expand_at(tree, tree.path("l0.f"));
  EXPECT_EQ(got.files, Strings{tree.path("deep.v")});  // the list at depth 256 is still read
  EXPECT_EQ(got.warnings,
            Strings{tree.path("l256.f") +
                    ":1: filelist `l257.f` nests more than 256 levels deep, not descending further"});
}

TEST(Filelist, TheFileCheckedIsTheFileStored) {
  TempTree tree;
  tree.write("a.v");
  tree.folder("elsewhere/deep");
  tree.symlink(tree.path("elsewhere/deep"), "link");
  tree.write("rtl/b.v");
  // `link/..` is the tree lexically but `elsewhere` on disk; the stored path decides.
  const std::string top = tree.write("top.f", std::string("link/../a.v\nrtl/b.v\0.v\n", 23));
  const Filelist got = expand_at(tree, top);
  EXPECT_EQ(got.files, Strings{tree.path("a.v")});
  EXPECT_EQ(got.warnings,
            Strings{top + ":2: no such file `" + std::string("rtl/b.v\0.v", 10) + "`, skipping it"});
}

TEST(Filelist, UnreadableNestedListsWarnAndAreNotRetried) {
  TempTree tree;
  tree.write("bad.f", "\xFF\xFE");
  tree.folder("dir.f");
  tree.fifo("pipe.f");
  tree.symlink("/dev/zero", "zero.f");
  const std::string top = tree.write(
      "top.f", "-f missing.f\n-f bad.f\n-f dir.f\n-f pipe.f\n-f zero.f\n-f /dev/stdin\n-f missing.f\n");
  const Filelist got = expand_at(tree, top);
  EXPECT_EQ(got.warnings, (Strings{
                              top + ":1: cannot read filelist `missing.f`: No such file or directory",
                              top + ":2: cannot read filelist `bad.f`: stream did not contain valid UTF-8",
                              top + ":3: cannot read filelist `dir.f`: not a regular file",
                              top + ":4: cannot read filelist `pipe.f`: not a regular file",
                              top + ":5: cannot read filelist `zero.f`: not a regular file",
                              top + ":6: cannot read filelist `/dev/stdin`: not a regular file",
                              top + ":7: filelist `missing.f` was already included, skipping it",
                          }));
}

TEST(Filelist, UnreadableTopListIsTheOnlyError) {
  TempTree tree;
  // The first line is valid, but bad bytes anywhere fail the whole list, with no partial result.
  tree.write("bad.f", "a.v\n\xC0");
  tree.fifo("pipe.f");
  struct Case {
    std::string list, error;
  };
  const Case cases[] = {
      {tree.path("missing.f"), tree.path("missing.f") + ": No such file or directory"},
      {tree.path("bad.f"), tree.path("bad.f") + ": stream did not contain valid UTF-8"},
      {tree.path("pipe.f"), tree.path("pipe.f") + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {tree.root(), tree.root() + ": not a regular file"},
  };
  for (const Case& c : cases) {
    const auto got = read(c.list);
    ASSERT_FALSE(got.ok()) << c.list;
    EXPECT_EQ(got.error(), c.error) << c.list;
  }
}

TEST(Filelist, SymbolicLinkFanOutStaysBounded) {
  TempTree tree;
  tree.write("d/v.v");
  tree.symlink(".", "d/a");
  tree.symlink(".", "d/b");
  // Without identities every path a/a/b/.../x.f would be a new list: 2^256 of them.
  const std::string top = tree.write("d/x.f", "-f a/x.f\n-f b/x.f\nv.v a/v.v\n");
  const Filelist got = expand_at(tree, top);
  // Lists are told apart by the file they lead to, sources by their normalised path. `v.v` and
  // `a/v.v` are one file on disk, yet both are kept.
  EXPECT_EQ(got.files, (Strings{tree.path("d/v.v"), tree.path("d/a/v.v")}));
  EXPECT_EQ(got.warnings, (Strings{top + ":1: filelist `a/x.f` was already included, skipping it",
                                   top + ":2: filelist `b/x.f` was already included, skipping it"}));
}

TEST(Filelist, AtMostTenThousandListsAreRead) {
  TempTree tree;
  std::string top;
  // The top list counts towards the limit, so with 10000 allowed, `n0.f` to `n9998.f` are the 9999
  // nested lists still read. `last.v` sits in `n9998.f`, at index `kMaxLists - 2`, to prove that
  // the last permitted one is read. `n9999.f` is refused with the same message as a repeated list.
  for (std::size_t i = 0; i < Reader::kMaxLists; ++i) {
    const std::string name = fmt::format("n{}.f", i);
    tree.write(name, i == Reader::kMaxLists - 2 ? "last.v" : "");
    top += "-f " + name + "\n";
  }
  tree.write("last.v");
  const Filelist got = expand_at(tree, tree.write("top.f", top));
  EXPECT_EQ(got.files, Strings{tree.path("last.v")});
  EXPECT_EQ(got.warnings,
            Strings{tree.path("top.f") + ":10000: filelist `n9999.f` was already included, skipping it"});
}

TEST(Filelist, ReadUsesTheProcessEnvironment) {
  TempTree tree;
  tree.write("rtl/a.v");
  ::setenv("TARVEK_CORE_TEST_TOP", tree.root().c_str(), 1);
  ::setenv("TARVEK_CORE_TEST_BAD", "\xFF", 1);
  ::setenv("TARVEK_CORE_TEST_EQ", "B=rtl/a.v", 1);
  // A value that is not UTF-8 counts as unset. The third name contains `=`: the environment entry
  // reads `TARVEK_CORE_TEST_EQ=B=rtl/a.v`, so a look-up that merely matched the text before an `=`
  // would wrongly find `TARVEK_CORE_TEST_EQ=B`.
  const auto got = read(
      tree.write("top.f", "${TARVEK_CORE_TEST_TOP}/rtl/a.v $TARVEK_CORE_TEST_BAD ${TARVEK_CORE_TEST_EQ=B}"));
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->files, Strings{tree.path("rtl/a.v")});
  EXPECT_EQ(
      got->warnings,
      (Strings{tree.path("top.f") + ":1: `TARVEK_CORE_TEST_BAD` is not set, expanding it to nothing",
               tree.path("top.f") + ":1: `TARVEK_CORE_TEST_EQ=B` is not set, expanding it to nothing"}));
}

// Each name a list gives that is not there to read is kept with where it
// was named: a source that does not exist or is a folder, and a nested
// list that cannot be read, each resolved from its own list's folder. A
// file that is there, or a list that is read, is none of them.
TEST(Filelist, KeepsTheFilesThatAreNotThere) {
  using Why = Missing::Why;
  TempTree tree;
  tree.write("rtl/a.v");
  tree.write("sub/x.v");
  tree.write("sub/s.f", "x.v\nrtl/a.v\n-f gone.f\n");
  const std::string top = tree.write("top.f", "rtl/a.v\nrtl/b.v\n-f sub/s.f\nrtl\n");
  const Filelist got = expand_at(tree, top);
  const std::string nested = path::join(tree.root(), "sub/s.f");
  EXPECT_EQ(got.files, (Strings{tree.path("rtl/a.v"), tree.path("sub/x.v")}));
  // `named_at` runs parallel to `files`: the entry at an index says which list and line named the
  // source at that index, and how it was written there.
  EXPECT_EQ(got.named_at, (std::vector<Named>{{top, 1, "rtl/a.v"}, {nested, 1, "x.v"}}));
  // The last number is how many sources had been collected when the name was met, which fixes its
  // place among them. `rtl/b.v` comes after one source, and `x.v` from the nested list makes it 2
  // for the rest.
  EXPECT_EQ(got.missing,
            (std::vector<Missing>{{top, 2, "rtl/b.v", tree.path("rtl/b.v"), Why::absent, "", 1},
                                  {nested, 2, "rtl/a.v", tree.path("sub/rtl/a.v"), Why::absent, "", 2},
                                  {nested, 3, "gone.f", tree.path("sub/gone.f"), Why::absent, "", 2},
                                  {top, 4, "rtl", tree.path("rtl"), Why::unreadable, "a folder", 2}}));
  EXPECT_EQ(got.warnings.size(), got.missing.size());
}

// Why each name is not read, and where it stands among the files: a `-F`
// list is not read, whether it is there or not, and resolves from the folder
// of the list that names it; a name that is there but no regular file, or a
// nested list that cannot be read, cannot be read.
TEST(Filelist, KeepsWhyEachFileIsNotRead) {
  struct Case {
    std::string text;
    Strings missing;  // "{list}:{line} `{written}` {path} {why} ({error}) @{before}", {R} the tree
    Strings files = {};
  };
  // A `-F` list is reported as `unread_list` even when it does not exist, as `gone.f` shows; its
  // `@1` counts `rtl/a.v` before it. A bare `-F` names nothing and leaves no entry.
  const Case cases[] = {
      {"-F sub/s.f\n", {"top.f:1 `sub/s.f` {R}/sub/s.f unread_list () @0"}},
      {"rtl/a.v\n-F gone.f rtl/b.v\n",
       {"top.f:2 `gone.f` {R}/gone.f unread_list () @1"},
       {"{R}/rtl/a.v", "{R}/rtl/b.v"}},
      {"-f sub/n.f\n", {"sub/n.f:1 `t.f` {R}/sub/t.f unread_list () @0"}, {"{R}/sub/x.v"}},
      {"-F\n", {}},
      {"rtl/a.v\nrtl\ndir.v\n",
       {"top.f:2 `rtl` {R}/rtl unreadable (a folder) @1",
        "top.f:3 `dir.v` {R}/dir.v unreadable (a folder) @1"},
       {"{R}/rtl/a.v"}},
      {"-f dir.f\n-f gone.f\n",
       {"top.f:1 `dir.f` {R}/dir.f unreadable (not a regular file) @0",
        "top.f:2 `gone.f` {R}/gone.f absent () @0"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.write("rtl/a.v");
    tree.write("rtl/b.v");
    // `sub/s.f` and `sub/t.f` hold real sources on purpose: if a `-F` list were read, `rtl/a.v` or
    // `rtl/b.v` would turn up in `files` and fail the row.
    tree.write("sub/s.f", "../rtl/a.v\n");
    tree.write("sub/n.f", "-F t.f\nx.v\n");
    tree.write("sub/t.f", "../rtl/b.v\n");
    tree.write("sub/x.v");
    tree.folder("dir.v");
    tree.folder("dir.f");
    const Filelist got = expand_at(tree, tree.write("top.f", c.text));
    // Indexed by the value of `Missing::Why`, so the names must stay in the order of its
    // enumerators.
    constexpr std::string_view kWhy[] = {"absent", "unreadable", "unread_list"};
    Strings missing;
    for (const Missing& m : got.missing) {
      // Cutting the root and its slash turns the list's path into `top.f` or `sub/n.f`, which
      // works because these lists lie inside the tree.
      missing.push_back(fmt::format("{}:{} `{}` {} {} ({}) @{}", m.list.substr(tree.root().size() + 1),
                                    m.line, m.written, m.path, kWhy[static_cast<int>(m.why)], m.error,
                                    m.before));
    }
    EXPECT_EQ(missing, at(tree, c.missing)) << c.text;
    EXPECT_EQ(got.files, at(tree, c.files)) << c.text;
    EXPECT_EQ(got.named_at.size(), got.files.size()) << c.text;
  }
}

}  // namespace filelist_test
}  // namespace tarvek_core::filelist
