#include "tarvek_core/folder_files.h"

#include "tarvek_core/path.h"

namespace tarvek_core::folder_files {

const FolderFiles::Entries& FolderFiles::entries_of(const std::string& folder) {
  auto [it, fresh] = folders_.try_emplace(folder);
  if (!fresh) return it->second;
  auto listing = fs::list_dir(folder);
  // A folder that appears later is only seen by listing it again.
  if (!listing) {
    unwatched_ = true;
    return it->second;
  }
  for (std::size_t k = 0; k < listing->names.size(); ++k)
    it->second.emplace(std::move(listing->names[k]), listing->kinds[k]);
  if (!watch_.watch(folder)) unwatched_ = true;
  return it->second;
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

void FolderFiles::refresh() {
  if (!unwatched_ && !watch_.changed()) return;
  folders_.clear();
  watch_.clear();
  unwatched_ = false;
}

}  // namespace tarvek_core::folder_files
