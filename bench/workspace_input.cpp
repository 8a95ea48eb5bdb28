#include "workspace_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "corpus_input.h"

namespace tarvek_bench {

namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

// `text` with every `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::vector<WorkspaceFile> corpus_files() {
  const char* dir = std::getenv("TARVEK_CORPUS_DIR");
  if (dir == nullptr) return {};
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext == ".v" || ext == ".sv" || ext == ".vh" || ext == ".svh") paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<WorkspaceFile> files;
  for (const auto& p : paths) files.push_back({p.string(), read(p)});
  return files;
}

std::vector<WorkspaceFile> synthetic_workspace(std::size_t count, std::size_t bytes_each) {
  const std::string base = synthetic_text(bytes_each);
  std::vector<WorkspaceFile> files;
  files.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    std::string tag = fmt::format("u{}_", k);
    std::string text = replace_all(base, "adder_", fmt::format("adder_{}", tag));
    text = replace_all(std::move(text), "WIDTH_", fmt::format("WIDTH_{}", tag));
    files.push_back({fmt::format("src/dir{}/unit{}.sv", k / 100, k), std::move(text)});
  }
  return files;
}

}  // namespace tarvek_bench
