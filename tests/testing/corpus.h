#pragma once

// The real-world corpus for tests and benchmarks: the Verilog files under the
// folder named by TARVEK_CORPUS_DIR (scripts/corpus prints it), in path order;
// and the listing and reading that other file-driven tests share with it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvek_testing {

// True for a name ending in .v, .sv, .vh or .svh.
inline bool is_verilog_file(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".v" || ext == ".sv" || ext == ".vh" || ext == ".svh";
}

// The regular files under `dir`, at any depth, that `keep(path)` accepts, in
// path order; what cannot be read is left out.
template <typename Keep>
std::vector<std::filesystem::path> files_under(const std::filesystem::path& dir, Keep keep) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && keep(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every Verilog file under `dir`, in path order.
inline std::vector<std::filesystem::path> verilog_files_under(const std::filesystem::path& dir) {
  return files_under(dir, is_verilog_file);
}

// Every Verilog file under TARVEK_CORPUS_DIR; empty when it is unset.
inline std::vector<std::filesystem::path> corpus_files() {
  const char* dir = std::getenv("TARVEK_CORPUS_DIR");
  if (dir == nullptr) return {};
  return verilog_files_under(dir);
}

// The whole file as bytes; empty when it cannot be read.
inline std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

// The corpus's files that keep(text) accepts, joined with a line feed after
// each into texts of `bytes` bytes or more (the last may be shorter); calls
// visit(text, label) for each, the label naming the text and its last file,
// until visit returns false.
template <typename Keep, typename Visit>
void for_each_joined_text(const std::vector<std::filesystem::path>& files, std::size_t bytes, Keep keep,
                          Visit visit) {
  std::string joined;
  int texts = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string text = read(files[i]);
    if (!keep(text)) continue;
    joined += text + "\n";
    if (joined.size() < bytes && i + 1 < files.size()) continue;
    if (!visit(joined, "corpus text " + std::to_string(texts++) + " ending with " + files[i].string()))
      return;
    joined.clear();
  }
}

}  // namespace tarvek_testing
