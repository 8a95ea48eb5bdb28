#pragma once

// A scratch directory tree for tests and benchmarks that read projects from
// disk, removed with everything in it when the object goes away.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tarvek_testing {

class TempTree {
 public:
  // An empty root is left when no directory can be made; every test that
  // uses the tree then fails on its first read.
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvek-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    root_ = made != nullptr ? std::string(made) : std::string();
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    if (root_.empty()) return;
    std::error_code ec;
    // Give back permissions a test took away, so that everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(root_.c_str(), 0755);
    std::filesystem::remove_all(root_, ec);
  }

  const std::string& root() const { return root_; }
  // The absolute path of `rel` inside the tree; the root for an empty `rel`.
  std::string path(std::string_view rel) const {
    return rel.empty() ? root_ : root_ + "/" + std::string(rel);
  }

  // Writes `text` to `rel`, creating the directories on the way; returns the absolute path.
  std::string write(std::string_view rel, std::string_view text = "") const {
    const std::string p = path(rel);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Creates the directory `rel` and those on the way; returns the absolute path.
  std::string folder(std::string_view rel) const {
    const std::string p = path(rel);
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return p;
  }

  // Creates the symbolic link `rel` pointing at `target` (taken as written).
  std::string symlink(std::string_view target, std::string_view rel) const {
    const std::string p = path(rel);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
    ::symlink(std::string(target).c_str(), p.c_str());
    return p;
  }

  // Makes a FIFO at `rel`; returns the absolute path.
  std::string fifo(std::string_view rel) const {
    const std::string p = path(rel);
    ::mkfifo(p.c_str(), 0644);
    return p;
  }

  void remove(std::string_view rel) const {
    std::error_code ec;
    std::filesystem::remove(path(rel), ec);
  }

 private:
  std::string root_;
};

// A tree that is the top of a repository, so that no configuration file
// above it counts.
class ProjectTree : public TempTree {
 public:
  ProjectTree() { folder(".git"); }
};

// Root ignores permission bits, so tests of unreadable entries cannot run as root.
inline bool permissions_enforced() { return ::geteuid() != 0; }

}  // namespace tarvek_testing
