#include "workspace_input.h"

#include <fmt/format.h>

#include "corpus_input.h"
#include "testing/corpus.h"

namespace tarvek_bench {

namespace {

// `text` with every `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::vector<WorkspaceFile> corpus_files() {
  std::vector<WorkspaceFile> files;
  for (const auto& p : tarvek_testing::corpus_files()) files.push_back({p.string(), tarvek_testing::read(p)});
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
