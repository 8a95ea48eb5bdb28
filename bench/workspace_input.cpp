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

std::vector<std::pair<std::string, std::string>> shared_cell_workspace(std::size_t hosts,
                                                                       std::string_view other_signal) {
  std::vector<std::pair<std::string, std::string>> out;
  auto files = synthetic_workspace(5000, 8000);
  const std::size_t every = files.size() / hosts;
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::string text = std::move(files[k].text);
    if (k % every == 0) {
      const bool other = !other_signal.empty() && (k / every) % 2 == 0;
      text += fmt::format("module host_{0};\n  logic a{1}{2};\n  shared_cell u_{0}(.a(a));\nendmodule\n", k,
                          other ? ", " : "", other ? other_signal : std::string_view());
    }
    out.emplace_back(std::move(files[k].path), std::move(text));
  }
  out.emplace_back("src/shared/shared_cell.sv", "module shared_cell(input logic a);\nendmodule\n");
  return out;
}

}  // namespace tarvek_bench
