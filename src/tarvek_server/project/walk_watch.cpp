#include "tarvek_server/project/walk_watch.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "tarvek_core/discovery.h"
#include "tarvek_core/fs.h"
#include "tarvek_core/path.h"
#include "tarvek_core/walk.h"

namespace tarvek_server::walk_watch {

namespace {

// Above a root only a configuration file, or a `.git` that ends the search
// for one, changes what a walk finds; folders made there do not.
bool affects_search_above(std::string_view name, bool) {
  return name == ".git" || tarvek_core::config::is_file_name(name);
}

}  // namespace

WalkWatch::WalkWatch() = default;

bool WalkWatch::unchanged(const Key& key) { return armed_ && key == key_ && !watch_.changed(); }

bool WalkWatch::covered(const Key& key, std::span<const std::string> dirs,
                        std::span<const std::string> names) {
  const bool stood =
      armed_ && key == key_ && std::equal(names.begin(), names.end(), names_.begin(), names_.end()) &&
      !watch_.changed() &&
      std::all_of(dirs.begin(), dirs.end(), [&](const std::string& d) { return watch_.watches(d); });
  if (!stood) watch_anew(key, dirs, names);
  return stood;
}

void WalkWatch::watch_anew(const Key& key, std::span<const std::string> dirs,
                           std::span<const std::string> names) {
  watch_.clear();
  key_ = key;
  names_.assign(names.begin(), names.end());
  tarvek_core::change_watch::Relevant relevant = tarvek_core::walk::affects_walk;
  if (!names_.empty()) {
    relevant = [read = names_](std::string_view name, bool is_dir) {
      return tarvek_core::walk::affects_walk(name, is_dir) ||
             std::binary_search(read.begin(), read.end(), name);
    };
  }
  bool all = true;
  for (const std::string& dir : dirs) all = watch_.watch(dir, relevant) && all;
  // Configuration files are looked for in each root and the folders above it.
  const std::string base = tarvek_core::fs::current_dir();
  for (const std::string& root : key.roots) {
    std::string dir = tarvek_core::path::absolute(base, root);
    for (;;) {
      all = watch_.watch(dir, affects_search_above) && all;
      const std::optional<std::string_view> up = tarvek_core::path::parent(dir);
      if (!up || *up == dir) break;
      dir = std::string(*up);
    }
  }
  armed_ = all;
}

}  // namespace tarvek_server::walk_watch
