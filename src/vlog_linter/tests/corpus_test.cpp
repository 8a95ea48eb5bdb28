// Lints every file of the real-world corpus (scripts/corpus, found through
// TARVEK_CORPUS_DIR) with every rule: findings are sound, and the safe fixes
// settle the text rules without touching tokens.

#include "testing/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fix_check.h"
#include "lint_fixture.h"

namespace vlog_linter {
namespace corpus_test {

using tarvek_testing::corpus_files;
using tarvek_testing::read;

// Findings are ordered, lie inside the text, and their edits are ordered and disjoint.
void expect_sound(const std::vector<violation::Violation>& found, std::size_t size,
                  const std::string& label) {
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto& v = found[i];
    ASSERT_LE(v.range.start, v.range.end) << label;
    ASSERT_LE(v.range.end, size) << label;
    if (i > 0) {
      ASSERT_LE(found[i - 1].range.start, v.range.start) << label;
    }
    if (!v.fix) continue;
    std::uint32_t at = 0;
    for (const auto& e : v.fix->edits) {
      ASSERT_LE(at, e.range.start) << label;
      ASSERT_LE(e.range.end, size) << label;
      at = e.range.end;
    }
  }
}

TEST(LintCorpus, EveryFileLintsSoundlyAndFixesSettle) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  std::size_t findings = 0;
  std::size_t lexed = 0;
  for (const auto& path : files) {
    const std::string source = read(path);
    if (!vlog_parser::lexer::tokenize(source).ok()) continue;  // nothing to compare tokens with
    ++lexed;
    {
      const testing::Parsed p(source);
      const auto found = p.lint(registry::all_rules(), path.string());
      expect_sound(found, source.size(), path.string());
      findings += found.size();
    }
    testing::expect_fixes_settle(source, path.string());
    if (HasFailure()) return;  // one broken file says enough
  }
  EXPECT_GT(lexed, 0u);
  EXPECT_GT(findings, 0u);
}

}  // namespace corpus_test
}  // namespace vlog_linter
