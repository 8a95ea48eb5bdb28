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
  // in the entry of one of its parents that leads to it, where a symbolic
  // link on a listed folder's path names another directory now, or where a
  // folder whose parents cannot be watched is another or has appeared; a
  // listed folder that cannot be watched itself (on a file system whose
  // changes the kernel may not see) is listed again on its next look-up.
  // Call it where a request starts reading, so that no request reads a
  // listing older than itself but of folders the kernel vouches for. A link
  // costs one look-up here however many folders lie beneath it, and so does
  // a missing folder whose parent is missing too; nothing else is asked.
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
  // Watches what may put another directory at `folder`'s path (a listed
  // folder or one that could not be listed) with no event in the folder.
  void watch_path(const std::string& folder);
  // Watches the entry of each parent of `folder` that leads to it; false
  // where one cannot be watched.
  bool watch_parents(const std::string& folder);
  // Notes each symbolic link on `folder`'s path with the identity of what
  // it names, each path looked at once until the listings are forgotten.
  void note_links(std::string_view folder);
  void forget();

  std::unordered_map<std::string, Entries> folders_;  // by the folder's normalised path
  // The links on the paths of listed folders, with the identity each refresh
  // compares: a link retargeted, or its target's path pointing elsewhere,
  // puts other directories beneath it with no event in those watched.
  std::unordered_map<std::string, std::optional<fs::FileIdentity>> links_;  // by the link's path
  std::unordered_set<std::string> looked_at_;  // the paths note_links asked about
  // Folders some parent of which cannot be watched, with the identity each
  // refresh compares (none for a missing one).
  std::unordered_map<std::string, std::optional<fs::FileIdentity>> checked_;
  std::vector<std::string> unwatched_;  // listed folders no watch covers
  change_watch::ChangeWatch watch_;
  bool watching_ = false;  // some folder is watched by `watch_`
  // A parent's watch counts only the entries that lead to listed folders:
  // a file saved beside an include folder changes no listing.
  change_watch::ChangeWatch parents_;
  std::unordered_map<std::string, std::unique_ptr<std::unordered_set<std::string>>> leading_;  // by parent
  include_search::NameMaps names_;
};

}  // namespace tarvek_core::folder_files
