#pragma once

// The real-world corpus for tests: the Verilog files under the folder named by
// TARVEK_CORPUS_DIR (scripts/corpus prints it), in path order.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvek_testing {

// Every .v/.sv/.vh/.svh file under TARVEK_CORPUS_DIR; empty when it is unset.
inline std::vector<std::filesystem::path> corpus_files() {
  const char* dir = std::getenv("TARVEK_CORPUS_DIR");
  std::vector<std::filesystem::path> files;
  if (dir == nullptr) return files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file(ec) && (ext == ".v" || ext == ".sv" || ext == ".vh" || ext == ".svh")) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The whole file as bytes.
inline std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

}  // namespace tarvek_testing
