/*
 * Adapts the test library's corpus and synthetic generators to the benchmarks' own file type,
 * holding every text in memory. The shared-cell variant builds on the synthetic one and appends
 * modules to evenly spaced files, so that one declaration has many users.
 */
#include "workspace_input.h"

#include <fmt/format.h>

#include "corpus_input.h"
#include "testing/corpus.h"
#include "testing/synthetic.h"

namespace tarvek_bench {

std::vector<WorkspaceFile> corpus_files() {
  std::vector<WorkspaceFile> files;
  for (const auto& p : tarvek_testing::corpus_files()) files.push_back({p.string(), tarvek_testing::read(p)});
  return files;
}

std::vector<WorkspaceFile> synthetic_workspace(std::size_t count, std::size_t bytes_each) {
  std::vector<WorkspaceFile> files;
  files.reserve(count);
  for (auto& f : tarvek_testing::synthetic_workspace(count, bytes_each))
    files.push_back({std::move(f.path), std::move(f.text)});
  return files;
}

std::vector<std::pair<std::string, std::string>> shared_cell_workspace(std::size_t hosts,
                                                                       std::string_view other_signal) {
  std::vector<std::pair<std::string, std::string>> out;
  auto files = synthetic_workspace(5000, 8000);
  // `hosts` must lie between 1 and 5000, or a division by zero follows here or in the loop. With
  // 100 hosts the step is 50, so files 0, 50, 100 and so on get one.
  const std::size_t every = files.size() / hosts;
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::string text = std::move(files[k].text);
    if (k % every == 0) {
      // With a step of 50, files 0, 100, 200 declare the extra signal and 50, 150 do not.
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
