// Analyses every file of the real-world corpus (scripts/corpus, found through
// TARVEK_CORPUS_DIR) and checks the model's invariants on each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vlog_parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/check.h"

namespace vlog_semantic {
namespace {

std::vector<std::filesystem::path> corpus_files() {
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

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

TEST(SemanticCorpus, EveryFileAnalysesSoundly) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "TARVEK_CORPUS_DIR not set or empty";
  std::size_t symbols = 0;
  for (const auto& path : files) {
    auto text = std::make_shared<const std::string>(read(path));
    const auto parsed = vlog_parser::parse_source_tolerant(text);
    const Semantics sem = analyze(parsed.file, *text);
    EXPECT_EQ(check_invariants(sem, *text), "") << path;
    symbols += sem.symbols.size();
  }
  EXPECT_GT(symbols, 0u);
}

}  // namespace
}  // namespace vlog_semantic
