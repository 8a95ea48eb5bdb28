#pragma once

// Inputs for the benchmarks that index whole workspaces: the real-world corpus
// as separate files, and a synthetic workspace of many files.

#include <cstddef>
#include <string>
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

}  // namespace tarvek_bench
