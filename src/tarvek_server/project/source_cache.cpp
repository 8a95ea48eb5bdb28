#include "tarvek_server/project/source_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "tarvek_server/project/state.h"
#include "vlog_semantic/text_hash.h"

namespace tarvek_server::source_cache {

namespace {

// File systems that keep whole seconds, and the coarse clock the kernel
// stamps files with, can give a rewrite within the same tick the time of the
// text read just before it: a file modified this recently is not trusted.
constexpr std::int64_t kRecentNs = 2'000'000'000;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A stat takes a few microseconds: a task handed out per file would spend
// as long again taking it from the pool.
constexpr std::size_t kFilesPerTask = 32;

}  // namespace

SourceCache::Found SourceCache::look_up(const std::string& path) {
  Found f;
  f.stamp = tarvek_core::fs::stamp_of(path);
  if (!f.stamp) return f;
  auto kept = entries_.find(path);
  if (kept != entries_.end() && kept->second.stamp == *f.stamp) {
    f.kept = &kept->second;
    f.text = kept->second.text;
  } else if (std::optional<std::string> text = state::read_file(path)) {
    // The stamp was taken before the read: a file changed in between looks
    // changed next time too.
    const std::uint64_t hash = vlog_semantic::workspace::hash_text(*text);
    f.text = {std::make_shared<const std::string>(std::move(*text)), hash};
  }
  return f;
}

SourceCache::Text SourceCache::text_of(const std::string& path) {
  Found f = look_up(path);
  if (f.kept == nullptr && f.text.text && f.stamp->modified_ns < now_ns() - kRecentNs)
    entries_.insert_or_assign(path, Entry{*f.stamp, f.text, generation_});
  return std::move(f.text);
}

void SourceCache::look_up_from(const std::vector<std::string>& paths, std::size_t from,
                               std::vector<Found>& found, support::WorkerPool& pool) {
  found.resize(paths.size());
  // Each task looks up a run of files, reading the entries, which nothing
  // writes during the job, and writing its own slots.
  support::for_each_in_runs(&pool, paths.size() - from, kFilesPerTask,
                            [&](std::size_t i) { found[from + i] = look_up(paths[from + i]); });
}

std::vector<SourceCache::Text> SourceCache::keep(const std::vector<std::string>& paths,
                                                 std::vector<Found>& found, std::int64_t trusted_before) {
  // Entries are updated in place, so a save allocates for the files read
  // again only.
  ++generation_;
  std::vector<Text> texts(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Found& f = found[i];
    if (f.kept != nullptr) {
      f.kept->generation = generation_;
    } else if (f.text.text && f.stamp->modified_ns < trusted_before) {
      entries_.insert_or_assign(paths[i], Entry{*f.stamp, f.text, generation_});
    }
    texts[i] = std::move(f.text);
  }
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.generation != generation_; });
  return texts;
}

// BM_CollectSourcesAfterSave (bench/workspace_save_bench.cpp), 5,000 files of
// which one changed: 77 ms reading every file, 15 ms with the cache, the walk
// of the roots included.
std::vector<SourceCache::Text> SourceCache::read(const std::vector<std::string>& paths,
                                                 support::WorkerPool& pool) {
  const std::int64_t trusted_before = now_ns() - kRecentNs;
  std::vector<Found> found;
  look_up_from(paths, 0, found, pool);
  return keep(paths, found, trusted_before);
}

std::vector<SourceCache::Text> SourceCache::read(std::vector<std::string>& paths, support::WorkerPool& pool,
                                                 const Follow& follow) {
  const std::int64_t trusted_before = now_ns() - kRecentNs;
  std::vector<Found> found;
  // No entry is written before keep(), so the entries the lookups found stay put.
  for (std::size_t from = 0; from < paths.size();) {
    look_up_from(paths, from, found, pool);
    std::vector<Text> round;
    round.reserve(paths.size() - from);
    for (std::size_t i = from; i < paths.size(); ++i) round.push_back(found[i].text);
    std::vector<std::string> next = follow(std::span(paths).subspan(from), round);
    from = paths.size();
    paths.insert(paths.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
  }
  return keep(paths, found, trusted_before);
}

void SourceCache::forget(std::span<const std::string> paths) {
  if (paths.empty()) return;
  // Comparing file names first spares the whole comparison for nearly every entry.
  std::unordered_set<std::string_view> names;
  for (const std::string& p : paths) names.insert(state::last_component(p));
  std::erase_if(entries_, [&](const auto& entry) {
    if (!names.contains(state::last_component(entry.first))) return false;
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& p) { return state::same_path(entry.first, p); });
  });
}

}  // namespace tarvek_server::source_cache
