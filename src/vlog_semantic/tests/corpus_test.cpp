// Analyses every file of the real-world corpus (scripts/corpus, found through
// TARVEK_CORPUS_DIR) and checks the model's invariants on each.

#include "testing/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/check.h"

namespace vlog_semantic {
namespace corpus_test {

using tarvek_testing::corpus_files;
using tarvek_testing::read;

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

}  // namespace corpus_test
}  // namespace vlog_semantic
