#pragma once

// Knowing that a walk of the roots still stands without walking again: the
// walked directories, and those above each root where a configuration file
// could appear, are watched for changes the kernel reports. A walk is kept
// only when the watches were in place before it began, so no change made
// during it can go unseen.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarvek_core/change_watch.h"

namespace tarvek_server::walk_watch {

// What a walk depends on besides the disk.
struct Key {
  std::vector<std::string> roots;
  std::vector<std::string> exclude;     // the client setting
  std::optional<std::string> filelist;  // the client setting
  bool operator==(const Key&) const = default;
};

class WalkWatch {
 public:
  WalkWatch();

  // Whether a walk taken under `key` and kept after `covered` said so still
  // stands: nothing that matters to a walk changed since.
  bool unchanged(const Key& key);
  // After a walk under `key` that listed `dirs`: true when every one of them,
  // and every directory above the roots, was watched since before the walk
  // began and nothing changed meanwhile; the walk may then be kept. Otherwise
  // the directories are watched anew for the next walk, and false. `names`:
  // files read besides those a walk finds (a file list, a header named
  // otherwise than a source), whose changes matter too; sorted.
  bool covered(const Key& key, std::span<const std::string> dirs, std::span<const std::string> names = {});

 private:
  void watch_anew(const Key& key, std::span<const std::string> dirs, std::span<const std::string> names);

  tarvek_core::change_watch::ChangeWatch watch_;
  Key key_;
  std::vector<std::string> names_;  // as `covered` was last handed them
  bool armed_ = false;              // the watches stand for `key_` and `names_`
};

}  // namespace tarvek_server::walk_watch
