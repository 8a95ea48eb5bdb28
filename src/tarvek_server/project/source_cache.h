#pragma once

// The texts of the project's sources as last read from disk, each with the
// stamp its file had then, so that collecting the sources again reads only
// the files that changed since. Owned by the Workspace and used by its
// thread; the reads themselves run on the workspace's pool.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/worker_pool.h"
#include "tarvek_core/fs.h"

namespace tarvek_server::source_cache {

class SourceCache {
 public:
  // A file's text as state::read_file reads it, null for a file it cannot
  // read, with the text's hash (vlog_semantic's hash_text), taken once when
  // the file is read so that no rebuild hashes an unchanged text again.
  struct Text {
    std::shared_ptr<const std::string> text;
    std::uint64_t hash = 0;
  };

  // The text of each of `paths`, in order. A file whose stamp (size, modification time,
  // identity, permissions) is the one it had when last read keeps the text of
  // that read; the others are read again, side by side on `pool`. A file
  // modified in the last seconds before the call is read again next time
  // whatever its stamp says, as a coarse clock may give a rewrite the same
  // time. Afterwards the cache holds the files of `paths` alone.
  std::vector<Text> read(const std::vector<std::string>& paths, support::WorkerPool& pool);

  // What the files of one round of a read lead to: given their paths and
  // texts, the further files to read in the same call (none ends it).
  using Follow = std::function<std::vector<std::string>(std::span<const std::string> paths,
                                                        std::span<const Text> texts)>;
  // `read`, then round by round the files that `follow` names for the files
  // read before, until it names none: `paths` gains those files after its
  // own, and the cache holds the files of `paths` alone afterwards.
  std::vector<Text> read(std::vector<std::string>& paths, support::WorkerPool& pool, const Follow& follow);

  // The text of one file: the kept one when the file's stamp is the one it
  // had when read, else read now and kept as `read` keeps it, until the next
  // `read` that does not name it. Null when the file cannot be read.
  Text text_of(const std::string& path);

  // Drops the kept texts of `paths` (compared as paths), so that they are read
  // again whatever their stamps say: a file rewritten in place with its size
  // and time put back looks unchanged.
  void forget(std::span<const std::string> paths);

  // The files whose texts are kept.
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    tarvek_core::fs::FileStamp stamp;
    Text text;
    std::uint64_t generation = 0;  // of the last call that used it
  };
  // One file as a collection finds it: its stamp, none when it is no regular
  // file, its text, null when it cannot be read, and the entry whose text it
  // kept, if any.
  struct Found {
    std::optional<tarvek_core::fs::FileStamp> stamp;
    Text text;
    Entry* kept = nullptr;
  };

  // Reads the entries only, so several threads may call it at once.
  Found look_up(const std::string& path);
  // Looks up `paths` from `from` on into the same slots of `found`, side by side.
  void look_up_from(const std::vector<std::string>& paths, std::size_t from, std::vector<Found>& found,
                    support::WorkerPool& pool);
  // Keeps what the lookups found, taken before `trusted_before`, and drops the other entries.
  std::vector<Text> keep(const std::vector<std::string>& paths, std::vector<Found>& found,
                         std::int64_t trusted_before);

  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t generation_ = 0;  // counts calls to read()
};

}  // namespace tarvek_server::source_cache
