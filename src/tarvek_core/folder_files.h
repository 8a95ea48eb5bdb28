#pragma once

// Which regular files folders hold, each folder listed once and the listing
// kept until the kernel reports a change in it: an include directive may be
// looked for in hundreds of include folders, and asking the system about
// every candidate of every directive on every request costs millions of
// path look-ups in a large project (bench_include_search).

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tarvek_core/change_watch.h"
#include "tarvek_core/fs.h"

namespace tarvek_core::folder_files {

class FolderFiles {
 public:
  // Whether `path` names a regular file (symbolic links followed), read from
  // the listing of its folder, made on first request. An entry whose kind
  // the listing does not tell (a symbolic link) is looked up each time.
  bool is_file(const std::string& path);

  // Forgets the listings once a change was reported in a listed folder, or
  // where a listed folder cannot be watched (it is missing, or on a file
  // system whose changes the kernel may not see): call it where a request
  // starts reading, so that no request reads a listing older than itself
  // but of folders the kernel vouches for.
  void refresh();

  // How many folders are listed now.
  std::size_t listed() const { return folders_.size(); }

 private:
  using Entries = std::unordered_map<std::string, std::optional<fs::Kind>>;
  const Entries& entries_of(const std::string& folder);

  std::unordered_map<std::string, Entries> folders_;  // by the folder's normalised path
  change_watch::ChangeWatch watch_;
  bool unwatched_ = false;  // a listed folder is missing or not watched
};

}  // namespace tarvek_core::folder_files
