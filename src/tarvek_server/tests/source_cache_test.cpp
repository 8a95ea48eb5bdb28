#include "tarvek_server/project/source_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "tarvek_server/project/state.h"
#include "testing/temp_tree.h"
#include "vlog_semantic/text_hash.h"

namespace tarvek_server::source_cache {
namespace source_cache_test {

// Long past: a file last modified then is trusted by its stamp alone.
constexpr std::int64_t kOldNs = 1'600'000'000'000'000'123;

void set_modified(const std::string& path, std::int64_t ns) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::int64_t modified_of(const std::string& path) {
  return tarvek_core::fs::stamp_of(path).value().modified_ns;
}

// The collected text of `path`, none when it was not collected. Every
// collected text comes with its own hash, kept or read again.
std::optional<std::string> collected_text(const state::Workspace& w, const std::string& path) {
  std::optional<std::string> out;
  for (const state::CollectedSource& source : w.collect_sources().sources) {
    EXPECT_EQ(source.hash, vlog_semantic::workspace::hash_text(*source.text)) << source.path;
    if (source.path == path) out = *source.text;
  }
  return out;
}

TEST(SourceCache, ReadsAgainExactlyTheFilesWhoseStampChanged) {
  constexpr std::string_view kFirst = "module a; endmodule\n";
  constexpr std::string_view kSameSize = "module b; endmodule\n";
  enum class Change { rewrite, replace, chmod };
  struct Case {
    std::string name;
    std::int64_t first_modified;  // of the text read first
    Change how;
    std::string text;  // on disk afterwards
    std::int64_t modified;
    bool read_again;
  };
  const std::int64_t now_ns = modified_of(tarvek_testing::TempTree().write("now.sv"));
  const Case cases[] = {
      {"same size and time: the text read before", kOldNs, Change::rewrite, std::string(kSameSize), kOldNs,
       false},
      {"a nanosecond later", kOldNs, Change::rewrite, std::string(kSameSize), kOldNs + 1, true},
      {"another size at the same time", kOldNs, Change::rewrite, "module bb; endmodule\n", kOldNs, true},
      {"another file renamed over it", kOldNs, Change::replace, std::string(kSameSize), kOldNs, true},
      {"other permissions", kOldNs, Change::chmod, std::string(kSameSize), kOldNs, true},
      {"read within the last seconds: read again whatever the stamp", now_ns, Change::rewrite,
       std::string(kSameSize), now_ns, true},
  };
  for (const Case& c : cases) {
    tarvek_testing::ProjectTree tree;
    const std::string file = tree.write("rtl/a.sv", kFirst);
    set_modified(file, c.first_modified);
    state::Workspace w;
    w.roots = {tree.root()};
    ASSERT_EQ(collected_text(w, file), kFirst) << c.name;
    if (c.how == Change::replace) {
      const std::string other = tree.write("other.txt", c.text);
      ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0) << c.name;
    } else {
      tree.write("rtl/a.sv", c.text);
    }
    if (c.how == Change::chmod) {
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0) << c.name;
    }
    set_modified(file, c.modified);
    EXPECT_EQ(collected_text(w, file), c.read_again ? c.text : kFirst) << c.name;
    // What was read last is kept, as a later collection shows.
    EXPECT_EQ(collected_text(w, file), c.read_again ? c.text : kFirst) << c.name;
  }
}

TEST(SourceCache, FilesThatVanishOrBecomeUnreadableDropOut) {
  tarvek_testing::ProjectTree tree;
  const std::string kept = tree.write("rtl/kept.sv", "module kept; endmodule\n");
  const std::string gone = tree.write("rtl/gone.sv", "module gone; endmodule\n");
  const std::string broken = tree.write("rtl/broken.sv", "module broken; endmodule\n");
  for (const std::string& p : {kept, gone, broken}) set_modified(p, kOldNs);
  state::Workspace w;
  w.roots = {tree.root()};
  ASSERT_EQ(w.collect_sources().sources.size(), 3u);
  tree.remove("rtl/gone.sv");
  tree.write("rtl/broken.sv", "module \xFF; endmodule\n");
  set_modified(broken, kOldNs);
  const state::CollectedSources got = w.collect_sources();
  ASSERT_EQ(got.sources.size(), 1u);
  EXPECT_EQ(got.sources[0].path, kept);
  EXPECT_EQ(*got.sources[0].text, "module kept; endmodule\n");
  // A file that comes back is read, not remembered.
  tree.write("rtl/gone.sv", "module back; endmodule\n");
  set_modified(gone, kOldNs);
  EXPECT_EQ(collected_text(w, gone), "module back; endmodule\n");
}

TEST(SourceCache, OpenDocumentsWinOverTheKeptText) {
  tarvek_testing::ProjectTree tree;
  const std::string file = tree.write("rtl/a.sv", "module a; endmodule\n");
  set_modified(file, kOldNs);
  state::Workspace w;
  w.roots = {tree.root()};
  ASSERT_EQ(collected_text(w, file), "module a; endmodule\n");
  w.set_document("file://" + file, "module edited; endmodule\n");
  EXPECT_EQ(collected_text(w, file), "module edited; endmodule\n");
  ASSERT_TRUE(w.close("file://" + file));
  EXPECT_EQ(collected_text(w, file), "module a; endmodule\n");
}

TEST(SourceCache, KeepsTheReadableFilesOfTheLastCallAlone) {
  tarvek_testing::ProjectTree tree;
  const std::string a = tree.write("a.sv", "module a; endmodule\n");
  const std::string b = tree.write("b.sv", "module b; endmodule\n");
  const std::string bad = tree.write("bad.sv", "\xFF");
  for (const std::string& p : {a, b, bad}) set_modified(p, kOldNs);
  support::WorkerPool pool(2);
  SourceCache cache;
  // A file named twice gets its text twice; unreadable ones get none.
  const std::vector<SourceCache::Text> texts = cache.read({a, b, a, bad, tree.path("none.sv")}, pool);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(*texts[0].text, "module a; endmodule\n");
  EXPECT_EQ(*texts[1].text, "module b; endmodule\n");
  EXPECT_EQ(*texts[2].text, "module a; endmodule\n");
  EXPECT_EQ(texts[3].text, nullptr);
  EXPECT_EQ(texts[4].text, nullptr);
  for (const std::size_t i : {0u, 1u, 2u}) {
    EXPECT_EQ(texts[i].hash, vlog_semantic::workspace::hash_text(*texts[i].text)) << i;
  }
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(*cache.read({b}, pool).at(0).text, "module b; endmodule\n");
  EXPECT_EQ(cache.size(), 1u);
}

// Files that the texts of a round lead to are read in the same call, round
// by round, and kept with the others.
TEST(SourceCache, ReadsTheFilesEachRoundLeadsTo) {
  tarvek_testing::ProjectTree tree;
  const std::string a = tree.write("a.sv", "b.svh");
  const std::string b = tree.write("b.svh", "c.svh");
  const std::string c = tree.write("c.svh", "");
  for (const std::string& p : {a, b, c}) set_modified(p, kOldNs);
  support::WorkerPool pool(2);
  SourceCache cache;
  std::vector<std::vector<std::string>> rounds;
  // Each text names the next file.
  const SourceCache::Follow follow = [&](std::span<const std::string> paths,
                                         std::span<const SourceCache::Text> texts) {
    rounds.emplace_back(paths.begin(), paths.end());
    std::vector<std::string> next;
    for (const SourceCache::Text& t : texts) {
      if (t.text && !t.text->empty()) next.push_back(tree.path(*t.text));
    }
    return next;
  };
  std::vector<std::string> paths = {a};
  const std::vector<SourceCache::Text> texts = cache.read(paths, pool, follow);
  EXPECT_EQ(paths, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(rounds, (std::vector<std::vector<std::string>>{{a}, {b}, {c}}));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(*texts[2].text, "");
  EXPECT_EQ(cache.size(), 3u);
  // A read that follows nothing keeps its own files alone.
  EXPECT_EQ(*cache.read({a}, pool).at(0).text, "b.svh");
  EXPECT_EQ(cache.size(), 1u);
}

// A file the client names as changed is read again, however it is spelled,
// even when it was rewritten with its size, identity and time put back.
TEST(SourceCache, ForgottenFilesAreReadAgainWhateverTheirStamps) {
  tarvek_testing::ProjectTree tree;
  const std::string a = tree.write("rtl/a.sv", "module a; endmodule\n");
  const std::string b = tree.write("rtl/b.sv", "module b; endmodule\n");
  for (const std::string& p : {a, b}) set_modified(p, kOldNs);
  support::WorkerPool pool(2);
  SourceCache cache;
  const std::vector<SourceCache::Text> first = cache.read({a, b}, pool);
  // Written in place: the same inode, size and permissions; then the old time.
  tree.write("rtl/a.sv", "module x; endmodule\n");
  tree.write("rtl/b.sv", "module y; endmodule\n");
  for (const std::string& p : {a, b}) set_modified(p, kOldNs);
  EXPECT_EQ(*cache.read({a, b}, pool).at(0).text, "module a; endmodule\n");  // the stamp is trusted
  cache.forget(std::vector<std::string>{tree.root() + "//rtl/./a.sv", tree.path("rtl/none.sv")});
  const std::vector<SourceCache::Text> again = cache.read({a, b}, pool);
  EXPECT_EQ(*again[0].text, "module x; endmodule\n");
  EXPECT_EQ(again[1].text, first[1].text);  // not named: still the kept text
  EXPECT_EQ(cache.size(), 2u);
}

// A request's look at one file shares the collected text while the file is
// unchanged, reads it again once it changed, and keeps that text for the next.
TEST(SourceCache, OneFileSharesTheKeptTextUntilItChanges) {
  tarvek_testing::ProjectTree tree;
  const std::string file = tree.write("rtl/a.sv", "module a; endmodule\n");
  set_modified(file, kOldNs);
  state::Workspace w;
  w.roots = {tree.root()};
  const state::CollectedSources collected = w.collect_sources();
  ASSERT_EQ(collected.sources.size(), 1u);
  const SourceCache::Text kept = w.shared_text_of(file);
  EXPECT_EQ(kept.text, collected.sources[0].text);  // the same text, not a copy
  EXPECT_EQ(kept.hash, collected.sources[0].hash);

  tree.write("rtl/a.sv", "module b; endmodule\n");
  set_modified(file, kOldNs + 1);
  const SourceCache::Text changed = w.shared_text_of(file);
  ASSERT_NE(changed.text, nullptr);
  EXPECT_EQ(*changed.text, "module b; endmodule\n");
  EXPECT_EQ(changed.hash, vlog_semantic::workspace::hash_text(*changed.text));
  EXPECT_EQ(w.shared_text_of(file).text, changed.text);
  EXPECT_EQ(w.text_of(file), "module b; endmodule\n");

  // An open document's text wins; a file that cannot be read has none.
  w.set_document("file://" + file, "module edited; endmodule\n");
  EXPECT_EQ(w.shared_text_of(file).text, w.document("file://" + file)->text);
  EXPECT_EQ(w.shared_text_of(tree.path("rtl/none.sv")).text, nullptr);
}

}  // namespace source_cache_test
}  // namespace tarvek_server::source_cache
