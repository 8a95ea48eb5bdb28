/*
 * Tests the source walk from its parts up to the whole: parsing ignore lines, matching one name,
 * matching exclude patterns, walking a tree, then collecting from several roots. The walks run on
 * real temporary trees, since links, permissions and raw file name bytes matter. A tree is built
 * from short strings, walked, and its files and problems are compared as plain strings in the
 * order they were found. Files keep walk order until the collecting step sorts them and removes
 * duplicates.
 */
#include "tarvek_core/walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testing/temp_tree.h"

namespace tarvek_core::walk {
namespace walk_test {

using tarvek_testing::TempTree;
using Strings = std::vector<std::string>;

// Builds `entries` under the tree: "dir/" makes a directory, "name=text" a
// file with that text, anything else an empty file.
void build(const TempTree& tree, const Strings& entries) {
  for (const std::string& e : entries) {
    // The first `=` splits, so the text may hold more of them: `tarvek.toml=exclude = [` writes
    // `exclude = [` to `tarvek.toml`. This test comes before the one for a slash, so a text may
    // also end in `/`.
    const std::size_t eq = e.find('=');
    if (eq != std::string::npos) {
      tree.write(e.substr(0, eq), e.substr(eq + 1));
    } else if (e.back() == '/') {
      tree.folder(e);
    } else {
      tree.write(e);
    }
  }
}

// What one walk gave. `errors` and `kinds` run in parallel, one entry for each problem.
struct Walked {
  Strings files;   // relative to the tree, in walk order
  Strings errors;  // "{path}: {error}"
  std::vector<Problem::Kind> kinds;
};

Walked walk_tree(const TempTree& tree, const Strings& exclude = {}) {
  Strings files;
  std::vector<Problem> problems;
  Walk(exclude, files, problems).dir(tree.root());
  // Cuts the root and the slash after it, so expectations do not depend on where the temporary
  // tree lies. Errors keep their full paths.
  for (std::string& f : files) f = f.substr(tree.root().size() + 1);
  Walked walked{files, {}, {}};
  for (const Problem& p : problems) {
    walked.errors.push_back(describe(p));
    walked.kinds.push_back(p.kind);
  }
  return walked;
}

TEST(Ignore, ParsesPatternLines) {
  struct Case {
    std::string text;
    std::vector<Rule> rules;
  };
  // The flags are negated, directory only and anchored, in that order. `!/x/y/` loses its `!` and
  // its last slash, is anchored by a slash that remains, then loses the leading one. The last
  // slash goes before that check, so `build/` is not anchored. A line with nothing left, such as
  // `!/`, gives no rule.
  const Case cases[] = {
      {"build/", {{"build", false, true, false}}},
      {"/build", {{"build", false, false, true}}},
      {"!keep.sv", {{"keep.sv", true, false, false}}},
      {"doc/*.v\n**/a.v", {{"doc/*.v", false, false, true}, {"**/a.v", false, false, true}}},
      {"a.v  \t\r\nb.v\r", {{"a.v", false, false, false}, {"b.v", false, false, false}}},
      {"  a.v", {{"  a.v", false, false, false}}},
      {"#a.v\n\n   \n/\n!\n!/\n//", {}},
      {"\\#a\n\\!b", {{"\\#a", false, false, false}, {"\\!b", false, false, false}}},
      {"!/x/y/", {{"x/y", true, true, true}}},
      {"a.v\xE2\x80\x83", {{"a.v", false, false, false}}},  // Unicode white space trimmed
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ignore(c.text), c.rules) << c.text;
}

TEST(Ignore, ComponentMatchHasOnlyTheStar) {
  struct Case {
    std::string pattern, name;
    bool match;
  };
  // A backslash, `?` and brackets are plain characters, so `a\*` needs a real backslash in the
  // name. The last row would take very many steps if each star were retried; going back only to
  // the latest star keeps it short.
  const Case cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "abc", true},
      {"a*c", "abbc", true},
      {"a*c", "abcd", false},
      {"*.v", "a.v", true},
      {"*.v", "a.sv", false},
      {"*.v", "a.vh", false},
      {"?.v", "a.v", false},
      {"?.v", "?.v", true},
      {"[ab]", "a", false},
      {"[ab]", "[ab]", true},
      {"**", "x", true},
      {"a**b", "ab", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"a\\*", "a\\x", true},
      {"a.v", "A.V", false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(match_component(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(Exclude, MatchesTheLastComponentsOfTheFullPath) {
  struct Case {
    std::string pattern, path;
    bool match;
  };
  const Case cases[] = {
      {"build", "/r/build", true},
      {"build", "/r/x/build", true},
      {"build", "/r/builds", false},
      {"gen/*.sv", "/r/gen/a.sv", true},
      {"gen/*.sv", "/r/x/gen/a.sv", true},
      {"gen/*.sv", "/r/gen/s/a.sv", false},
      {"/build/", "/r/build", true},
      {"", "/r/a", false},
      {"//", "/r/a", false},
      {"a/b/c/d", "/a/b/c/d", true},
      {"x/a/b/c", "/a/b/c", false},
      {"r", "/r", true},
      {"*/*", "/r", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(excluded_by(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

TEST(Walk, CollectsSourcesInByteOrderWithIgnoreFilesHonoured) {
  struct Case {
    std::string name;
    Strings tree, files;
  };
  const Case cases[] = {
      {"byte order and extensions",
       {"a.v", "B/x.v", "a_b/y.sv", "a.V", "a.sv.bak", ".sv", "a.b.sv", "c.vh", "d.svh", "e.v/f.v", "noext",
        "x.", ".hidden/h.v", ".git/g.v"},
       {".git/g.v", ".hidden/h.v", "B/x.v", "a.b.sv", "a.v", "a_b/y.sv", "c.vh", "d.svh", "e.v/f.v"}},
      {"directory rule at any depth",
       {".gitignore=out.v/", "out.v/a.v", "x/out.v/b.v", "y/c.v", "z/out.v"},
       {"y/c.v", "z/out.v"}},
      {"leading slash anchors", {".gitignore=/gen", "gen/a.v", "x/gen/b.v"}, {"x/gen/b.v"}},
      {"negation keeps",
       {".gitignore=*.sv\n!keep.sv", "a.sv", "keep.sv", "x/keep.sv", "x/b.sv", "a.v"},
       {"a.v", "keep.sv", "x/keep.sv"}},
      {"deeper file overrides and is local",
       {".gitignore=*.v", "rtl/.gitignore=!x.v\ngen", "a.v", "rtl/x.v", "rtl/y.v", "rtl/gen/g.sv",
        "gen/g.sv"},
       {"gen/g.sv", "rtl/x.v"}},
      {"anchored pattern matches its depth only",
       {".gitignore=doc/*.v", "doc/a.v", "doc/sub/a.v", "x/doc/a.v"},
       {"doc/sub/a.v", "x/doc/a.v"}},
      {"double star is one component", {".gitignore=**/a.v", "a.v", "x/a.v", "x/y/a.v"}, {"a.v", "x/y/a.v"}},
      {"white space and comments",
       {".gitignore=a.v   \r\n  b.v\n#c.v", "a.v", "b.v", "  b.v", "c.v"},
       {"b.v", "c.v"}},
      {"ignored directory is never entered",
       {".gitignore=skip/\n!skip/in.v", "skip/.gitignore=\xFF", "skip/in.v", "keep/in.v"},
       {"keep/in.v"}},
      {"dir-only rule spares files", {".gitignore=d.v/", "d.v", "sub/d.v/x.v"}, {"d.v"}},
      {"rules of a subdirectory see paths relative to it",
       {"sub/.gitignore=/a.v\nx/b.v", "a.v", "sub/a.v", "sub/x/b.v", "sub/y/a.v"},
       {"a.v", "sub/y/a.v"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    build(tree, c.tree);
    const Walked got = walk_tree(tree);
    EXPECT_EQ(got.files, c.files) << c.name;
    // Also proves that an ignored directory is not opened: the invalid byte in `skip/.gitignore`
    // would be reported here if it were read.
    EXPECT_EQ(got.errors, Strings{}) << c.name;
  }
}

TEST(Walk, ExcludePatternsMatchFullPaths) {
  TempTree tree;
  build(tree, {"gen/a.sv", "gen/b.v", "x/gen/c.sv", "build/d.v", "x/build/e.v", "y/f.vh", "g.v"});
  EXPECT_EQ(walk_tree(tree, {"build", "gen/*.sv", "*.vh"}).files, (Strings{"g.v", "gen/b.v"}));
  // The root's own path counts: a root named `gen` loses its direct `.sv` files.
  Strings files;
  std::vector<Problem> problems;
  Walk({"gen/*.sv"}, files, problems).dir(tree.path("gen"));
  EXPECT_EQ(files, Strings{tree.path("gen/b.v")});
}

TEST(Walk, NamesThatAreNotUnicodeAreMatchedWithReplacementCharacters) {
  TempTree tree;
  build(tree, {"\xFF.v", "\xFE/a.v", "\xFD/b.v", ".gitignore=\xEF\xBF\xBD\xFD/"});  // U+FFFD, then a byte
  // `\xFE` reads as U+FFFD and is ignored; the raw byte `\xFD` in the rule is no U+FFFD.
  const Walked got = walk_tree(tree);
  // An ignore file that is not valid UTF-8 is reported and dropped whole, so none of its rules
  // apply and all three sources are found.
  EXPECT_EQ(got.errors, Strings{tree.path(".gitignore") + ": stream did not contain valid UTF-8"});
  EXPECT_EQ(got.kinds, std::vector<Problem::Kind>{Problem::Kind::ignore_file});
  EXPECT_EQ(got.files, (Strings{"\xFD/b.v", "\xFE/a.v", "\xFF.v"}));

  // Now the rule is readable. Both directory names turn into a single U+FFFD for matching, so one
  // rule drops the two of them; `\xFF.v` has more characters and is a file. Collected paths keep
  // their raw bytes.
  tree.write(".gitignore", "\xEF\xBF\xBD/");
  EXPECT_EQ(walk_tree(tree).files, (Strings{"\xFF.v"}));
}

TEST(Walk, SymbolicLinksAreFollowedButNoDirectoryIsEnteredTwice) {
  TempTree outside;
  outside.write("o.v");
  TempTree tree;
  build(tree, {"a/x.v", "top.v"});
  tree.symlink("..", "a/loop");
  tree.symlink(".", "a/self");
  // Only a directory needs a target that can be opened. Any other entry with a source extension is
  // collected under its own name, so the dangling link is listed too.
  tree.symlink("missing", "broken.v");
  tree.symlink(outside.root(), "ext");
  tree.symlink(outside.path("o.v"), "link.v");
  const Walked got = walk_tree(tree);
  // A linked directory is walked after the real ones.
  EXPECT_EQ(got.files, (Strings{"a/x.v", "broken.v", "link.v", "top.v", "ext/o.v"}));
  // Meeting a directory again is no problem to report: the walk recognises it by its identity and
  // turns back silently.
  EXPECT_EQ(got.errors, Strings{});
}

// Real directories are walked under their own paths, whatever links to them
// sort first; a directory reached only through links is walked once, under
// the first link met, with the rules in force where that link stands.
TEST(Walk, LinksNeverHideRealDirectoriesAndEndOnCycles) {
  struct Link {
    bool outside;        // the link stands in the outside tree
    std::string target;  // "{root}" and "{out}" stand for the trees' paths
    std::string rel;
  };
  struct Case {
    std::string name;
    Strings tree, outside;
    std::vector<Link> links;
    Strings files;  // in walk order
  };
  // In the first row `gen` sorts before `src`. If `gen/srclink` were followed at once, `deep`
  // would be reached as `gen/srclink/deep`, which the anchored `/src/deep` does not match. In the
  // third row `ext` leads to `x`, then `toy` to `y`; `tox` and `up` point back to those two and
  // end there. In the last row `skip` is matched against the link's own name, while `*_tb.sv`
  // still applies below `ext`.
  const Case cases[] = {
      {"a link sorting before its target does not take it over",
       {".gitignore=/src/deep", "src/a.sv", "src/deep/d.sv", "src/keep/k.sv"},
       {},
       {{false, "../src", "gen/srclink"}, {false, "../src/keep", "gen/keeplink"}},
       {"src/a.sv", "src/keep/k.sv"}},
      {"a folder outside is walked once, under the first link met",
       {"top.v"},
       {"o.v"},
       {{false, "{out}", "b/l2"}, {false, "{out}", "a/l1"}, {false, "{out}/", "c"}},
       {"top.v", "a/l1/o.v"}},
      {"links inside a linked folder are followed after it",
       {"top.v"},
       {"x/x.v", "y/y.v", "y/z/z.v"},
       {{true, "../y", "x/toy"}, {true, "../x", "y/tox"}, {true, "..", "y/z/up"}, {false, "{out}/x", "ext"}},
       {"top.v", "ext/x.v", "ext/toy/y.v", "ext/toy/z/z.v"}},
      {"links to the root or an ancestor add nothing",
       {"a/x.v"},
       {},
       {{false, "..", "a/up"},
        {false, ".", "a/self"},
        {false, "{root}", "a/root"},
        {false, "../..", "a/b/c"}},
       {"a/x.v"}},
      {"the rules where a link stands apply below it",
       {".gitignore=*_tb.sv\nskip", "top.v"},
       {"o.v", "o_tb.sv"},
       {{false, "{out}", "dir/skip"}, {false, "{out}", "ext"}},
       {"top.v", "ext/o.v"}},
  };
  for (const Case& c : cases) {
    TempTree tree, outside;
    build(tree, c.tree);
    build(outside, c.outside);
    for (const Link& link : c.links) {
      std::string target = link.target;
      // The trees' paths are known only at run time. Just the marker is replaced, six or five
      // characters, so `{out}/x` keeps its `/x`.
      if (target.starts_with("{root}")) target.replace(0, 6, tree.root());
      if (target.starts_with("{out}")) target.replace(0, 5, outside.root());
      (link.outside ? outside : tree).symlink(target, link.rel);
    }
    const Walked got = walk_tree(tree);
    EXPECT_EQ(got.files, c.files) << c.name;
    EXPECT_EQ(got.errors, Strings{}) << c.name;
  }
}

// Runs `fn` as an unprivileged user when the tests run as root, so that
// permission bits apply; answers what `fn` returned, one string per line.
Strings as_unprivileged(const std::function<Strings()>& fn) {
  if (tarvek_testing::permissions_enforced()) return fn();
  int fds[2];
  if (::pipe(fds) != 0) return {"pipe failed"};
  const pid_t child = ::fork();
  // The child must leave through `_exit` on every path: returning would run the rest of the tests
  // a second time. Its results travel back as text, because a failed expectation in the child
  // would not be counted by the parent.
  if (child == 0) {
    ::close(fds[0]);
    // The group goes first: once the user has changed, the process may no longer change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    std::string out;
    for (const std::string& line : fn()) out += line + "\n";
    const ssize_t written = ::write(fds[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  // The pipe is read to its end before the child is waited for. The other way round, a child
  // blocked on a full pipe would never exit. The end is seen only because the parent has closed
  // its own write end.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A failure comes back as an ordinary line, so the caller's comparison fails and shows it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed"};
  Strings lines;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

TEST(Walk, UnreadableDirectoryIsReportedAndTheWalkGoesOn) {
  TempTree tree;
  // `*.v` in `c/.gitignore` would drop `c/y.v` if it could be read; finding that file shows that
  // an unreadable ignore file adds no rules.
  build(tree, {"a.v", "b/x.v", "c/.gitignore=*.v", "c/y.v", "c/z.sv", "d.v"});
  ::chmod(tree.root().c_str(), 0755);
  ::chmod(tree.path("b").c_str(), 0);
  ::chmod(tree.path("c/.gitignore").c_str(), 0);
  const Strings got = as_unprivileged([&] {
    const Walked w = walk_tree(tree);
    Strings lines = w.files;
    // Only one list passes through the pipe, so the errors follow the files.
    lines.insert(lines.end(), w.errors.begin(), w.errors.end());
    return lines;
  });
  EXPECT_EQ(got, (Strings{"a.v", "c/y.v", "c/z.sv", "d.v", tree.path("b") + ": Permission denied",
                          tree.path("c/.gitignore") + ": Permission denied"}));
}

TEST(CollectSources, WalksEveryRootAndSortsTheResult) {
  TempTree tree;
  build(tree, {"r/.git/", "r/tarvek.toml=exclude = [\"gen\"]", "r/a.v", "r/gen/g.v", "r/sub/s.v",
               "r/sub/h.vh", "notes.txt", "top.v", "other/B.v"});
  config::Discovery discovery(tree.root());
  // Relative roots start at the discovery's base. `r` is reached twice and `r/sub` three times,
  // yet each file is kept once. `notes.txt` is taken despite its extension because it is named
  // directly, while the missing root and the one that is not UTF-8 are skipped without a problem.
  const Strings roots = {"r",       tree.path("r/sub"), "notes.txt",         tree.path("top.v"),
                         "missing", "other/../r/",      std::string("\xFF"), "other"};
  const Sources got = collect_sources(roots, {"*.vh"}, discovery);
  EXPECT_EQ(got.files, (Strings{tree.path("notes.txt"), tree.path("other/B.v"), tree.path("r/a.v"),
                                tree.path("r/sub/s.v"), tree.path("top.v")}));
  EXPECT_EQ(got.problems, std::vector<Problem>{});
  EXPECT_EQ(got.config_errors, Strings{});
}

TEST(CollectSources, UnparsableConfigurationExcludesNothing) {
  TempTree tree;
  build(tree, {".git/", "tarvek.toml=exclude = [", "gen/g.v"});
  config::Discovery discovery;
  // Both roots are absolute, so the discovery's own base plays no part. `gen/g.v` is found from
  // each of them and kept once.
  const Sources got = collect_sources({tree.root(), tree.path("gen")}, {}, discovery);
  EXPECT_EQ(got.files, (Strings{tree.path("gen/g.v")}));
  // Both roots are governed by the broken file: its error is told once.
  EXPECT_EQ(got.config_errors,
            Strings{tree.path("tarvek.toml") +
                    ":1: multi-line arrays are unsupported in tarvek.toml; write `[ \"a\", \"b\" ]`"});
}

}  // namespace walk_test
}  // namespace tarvek_core::walk
