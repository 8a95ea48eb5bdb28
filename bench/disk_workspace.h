#pragma once

// The 5,000-file synthetic workspace (about 40 MB) written once to a
// temporary folder, shared by the benchmarks that index it from disk and
// removed at the end of the program.

#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_tree.h"
#include "workspace_input.h"

namespace tarvek_bench {

class DiskWorkspace {
 public:
  static constexpr std::size_t kFiles = 5000;
  static constexpr std::size_t kBytesEach = 8000;

  DiskWorkspace() {
    files_ = synthetic_workspace(kFiles, kBytesEach);
    for (const auto& f : files_) tree_.write(f.path, f.text);
  }

  // Empty when the folder could not be written.
  const std::string& root() const { return tree_.root(); }
  const std::vector<WorkspaceFile>& files() const { return files_; }
  std::string path(std::size_t k) const { return tree_.path(files_[k].path); }
  std::string uri(std::size_t k) const { return "file://" + path(k); }
  void write(std::size_t k, std::string_view text) const { tree_.write(files_[k].path, text); }

 private:
  tarvek_testing::ProjectTree tree_;  // no configuration above it counts
  std::vector<WorkspaceFile> files_;
};

inline const DiskWorkspace& disk_workspace() {
  static const DiskWorkspace w;
  return w;
}

}  // namespace tarvek_bench
