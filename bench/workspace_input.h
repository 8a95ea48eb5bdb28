#pragma once

// Inputs for the benchmarks that index whole workspaces: the real-world corpus
// as separate files, and a synthetic workspace of many files.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvek_bench {

struct WorkspaceFile {
  std::string path;
  std::string text;
};

// Every corpus file (TARVEK_CORPUS_DIR, from scripts/corpus) with its path, in
// path order; empty when the corpus is missing.
std::vector<WorkspaceFile> corpus_files();

// `count` files "src/dir<k / 100>/unit<k>.sv" of about `bytes_each` bytes of
// plausible RTL each, every module and macro name unique to its file.
std::vector<WorkspaceFile> synthetic_workspace(std::size_t count, std::size_t bytes_each);

// The 5,000-file synthetic workspace with a module `shared_cell` (one input
// `a`) declared in "src/shared/shared_cell.sv", the last file, and
// instantiated as `u_<k>` by a module `host_<k>` appended to `hosts` files
// spread evenly. Every other host also declares `other_signal`, from the first.
std::vector<std::pair<std::string, std::string>> shared_cell_workspace(std::size_t hosts,
                                                                       std::string_view other_signal = {});

}  // namespace tarvek_bench
