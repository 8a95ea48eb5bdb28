#include "tarvek_core/folder_files.h"

#include "tarvek_core/path.h"

namespace tarvek_core::folder_files {

// A folder's watch follows the directory, not its path: a parent renamed
// or replaced, or a link retargeted, puts another directory at the path
// with no event in the one watched. Parents are watched for the entry that
// leads down, and each link on the way is compared by identity on each
// refresh, its target's path being anyone's. A folder that cannot be listed
// is watched the same way, for the entry that would make it appear.
const FolderFiles::Entries& FolderFiles::entries_of(const std::string& folder) {
  auto [it, fresh] = folders_.try_emplace(folder);
  if (!fresh) return it->second;
  auto listing = fs::list_dir(folder);
  if (listing) {
    for (std::size_t k = 0; k < listing->names.size(); ++k)
      it->second.emplace(std::move(listing->names[k]), listing->kinds[k]);
    if (watch_.watch_if_possible(folder))
      watching_ = true;
    else
      unwatched_.push_back(folder);
  }
  watch_path(folder);
  return it->second;
}

void FolderFiles::watch_path(const std::string& folder) {
  note_links(folder);
  if (!watch_parents(folder) && !checked_.contains(folder)) checked_.emplace(folder, fs::identity_of(folder));
}

void FolderFiles::note_links(std::string_view folder) {
  for (std::string_view at = folder; !at.empty() && at != "/"; at = path::parent(at).value_or("")) {
    const std::string_view name = path::file_name(at);
    if (name.empty() || name == "..") return;    // above the current folder's parent: not ours to move
    if (!looked_at_.emplace(at).second) return;  // and every path above it
    const std::string link(at);
    if (fs::is_link(link)) links_.try_emplace(link, fs::identity_of(link));
  }
}

bool FolderFiles::watch_parents(const std::string& folder) {
  std::string_view below = folder;
  for (std::optional<std::string_view> up = path::parent(below); up; below = *up, up = path::parent(*up)) {
    const std::string_view entry = path::file_name(below);
    if (entry.empty() || entry == "..") return true;  // above the current folder's parent: not ours to move
    const std::string parent(up->empty() ? "." : *up);
    auto [names, fresh] = leading_.try_emplace(parent);
    if (fresh) names->second = std::make_unique<std::unordered_set<std::string>>();
    names->second->emplace(entry);
    const std::unordered_set<std::string>* leading = names->second.get();
    const auto relevant = [leading](std::string_view name, bool) {
      return leading->contains(std::string(name));
    };
    if (!parents_.watch_if_possible(parent, relevant)) return false;
    if (up->empty()) return true;
  }
  return true;
}

bool FolderFiles::is_file(const std::string& path) {
  const std::string normal = path::normalize(path);
  const std::string_view name = path::file_name(normal);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string_view parent = path::parent(normal).value_or("");
  const std::string folder(parent.empty() ? "." : parent);
  const Entries& entries = entries_of(folder);
  const auto found = entries.find(std::string(name));
  if (found == entries.end()) return false;
  if (found->second) return *found->second == fs::Kind::regular;
  return fs::kind_of(normal) == fs::Kind::regular;
}

std::span<const std::uint32_t> FolderFiles::holding(std::uint32_t list, std::string_view name) {
  return names_.holding(list, name, [this](const std::string& folder, const auto& add) {
    for (const auto& [entry, kind] : entries_of(folder)) {
      if (!kind || *kind == fs::Kind::regular) add(entry);
    }
  });
}

void FolderFiles::forget() {
  folders_.clear();
  links_.clear();
  looked_at_.clear();
  checked_.clear();
  unwatched_.clear();
  watch_.clear();
  watching_ = false;
  parents_.clear();
  leading_.clear();
  names_.forget();
}

void FolderFiles::refresh() {
  if ((watching_ && watch_.changed()) || (!leading_.empty() && parents_.changed())) return forget();
  for (const auto& [link, identity] : links_) {
    if (fs::identity_of(link) != identity) return forget();
  }
  for (const auto& [folder, identity] : checked_) {
    if (fs::identity_of(folder) != identity) return forget();
  }
  if (unwatched_.empty()) return;
  for (const std::string& folder : unwatched_) folders_.erase(folder);
  unwatched_.clear();
  names_.forget();
}

}  // namespace tarvek_core::folder_files
