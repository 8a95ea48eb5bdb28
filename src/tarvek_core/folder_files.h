#pragma once

// Which regular files folders hold, each folder listed once and the listing
// kept until the kernel reports a change in it: an include directive may be
// looked for in hundreds of include folders, and asking the system about
// every candidate of every directive on every request costs millions of
// path look-ups in a large project (bench_include_search). The listings
// feed the include search's index of names, so that the folders holding a
// name are looked up rather than probed one by one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tarvek_core/change_watch.h"
#include "tarvek_core/fs.h"
#include "tarvek_core/include_search.h"

namespace tarvek_core::folder_files {

class FolderFiles final : public include_search::Index {
 public:
  // Whether `path` names a regular file (symbolic links followed), read from
  // the listing of its folder, made on first request. An entry whose kind
  // the listing does not tell (a symbolic link) is looked up each time.
  bool is_file(const std::string& path);

  // Forgets the listings once a change was reported in a listed folder or
  // in the entry of one of its parents that leads to it, where a folder is
  // reached through a symbolic link that names another folder now, or where
  // a listed folder cannot be watched (it is missing, or on a file system
  // whose changes the kernel may not see): call it where a request starts
  // reading, so that no request reads a listing older than itself but of
  // folders the kernel vouches for. A folder reached through a link costs
  // one look-up here.
  void refresh();

  // How many folders are listed now.
  std::size_t listed() const { return folders_.size(); }

  // The index of names of the listed folders: an entry counts when it is a
  // regular file or a link, which `is_file` confirms.
  std::uint32_t list(std::span<const std::string> folders) override { return names_.list(folders); }
  std::span<const std::uint32_t> holding(std::uint32_t list, std::string_view name) override;

 private:
  using Entries = std::unordered_map<std::string, std::optional<fs::Kind>>;
  const Entries& entries_of(const std::string& folder);
  // Watches the entry of each parent of `folder` that leads to it; false
  // where one cannot be watched.
  bool watch_parents(const std::string& folder);
  void forget();

  std::unordered_map<std::string, Entries> folders_;  // by the folder's normalised path
  // The listed folders a link may put another directory at unannounced,
  // with the identity each refresh compares.
  std::vector<std::pair<std::string, fs::FileIdentity>> linked_;
  change_watch::ChangeWatch watch_;
  // A parent's watch counts only the entries that lead to listed folders:
  // a file saved beside an include folder changes no listing.
  change_watch::ChangeWatch parents_;
  std::unordered_map<std::string, std::unique_ptr<std::unordered_set<std::string>>> leading_;  // by parent
  bool unwatched_ = false;  // a listed folder is missing or not watched
  include_search::NameMaps names_;
};

}  // namespace tarvek_core::folder_files
