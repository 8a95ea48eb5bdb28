#pragma once

// Finding the configuration file that governs a directory: the nearest
// `tarvek.toml` (or `.tarvek.toml`) in the directory or above it, stopping at
// the top of a repository (a directory holding `.git`).
// It reads the file system only through fs.h and keeps no state; any thread
// may call it, and its answer is only as fresh as the disk it saw.

#include <string>
#include <string_view>
#include <unordered_map>

#include "support/result.h"
#include "tarvek_core/config.h"

namespace tarvek_core::config {

// The names a configuration file may have, the first found winning.
inline constexpr std::string_view kFileNames[] = {"tarvek.toml", ".tarvek.toml"};

// Whether `name` is one of those names.
inline bool is_file_name(std::string_view name) {
  for (const std::string_view file_name : kFileNames) {
    if (name == file_name) return true;
  }
  return false;
}

class Discovery {
 public:
  // Relative paths are taken against the process's current directory (or "."
  // when it cannot be read), fixed now.
  Discovery();
  explicit Discovery(std::string base);

  // `path` made absolute against `base` and normalised lexically.
  static std::string absolute(std::string_view base, std::string_view path);

  // The configuration governing `dir`: the parsed file (its `filelist` joined
  // to the file's directory), or all-absent when none is found. Answers are
  // cached for every directory visited on the way up, and a cached answer is
  // never re-read; errors ("{path}: {error}" or "{path}:{line}: {message}")
  // are not cached.
  support::Result<FileConfig, std::string> for_dir(std::string_view dir);

  const std::string& base() const { return base_; }

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Cache = std::unordered_map<std::string, FileConfig, Hash, std::equal_to<>>;
  const Cache& cache() const { return cache_; }

 private:
  std::string base_;
  Cache cache_;
};

}  // namespace tarvek_core::config
