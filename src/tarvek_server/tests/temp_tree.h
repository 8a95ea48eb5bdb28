#pragma once

// A temporary directory tree for tests that read projects from disk; removed
// with everything in it when the tree goes out of scope.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarvek_server::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvek-server-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
    root_ = pattern;
    // A repository top, so that no configuration file above the tree counts.
    folder(".git");
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // The absolute path of `relative` inside the tree.
  std::string path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }

  // Writes `text` to `relative`, making its folders; returns the absolute path.
  std::string write(const std::string& relative, const std::string& text) const {
    const std::string p = path(relative);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string folder(const std::string& relative) const {
    const std::string p = path(relative);
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return p;
  }
  // Makes a FIFO at `relative`; returns the absolute path.
  std::string fifo(const std::string& relative) const {
    const std::string p = path(relative);
    ::mkfifo(p.c_str(), 0644);
    return p;
  }
  void remove(const std::string& relative) const {
    std::error_code ec;
    std::filesystem::remove(path(relative), ec);
  }

 private:
  std::string root_;
};

}  // namespace tarvek_server::testing
