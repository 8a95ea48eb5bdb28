// Runs the fuzz target's steps over every input kept in tests/fixtures/fuzz:
// the seeds and each input that once crashed or broke an invariant, kept as a
// regression case. Both parses, then analyze and the invariant check, must
// succeed quietly (a crash or sanitizer report fails the run).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/corpus.h"
#include "vlog_parser/dump/dump.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/check.h"

namespace vlog_semantic {
namespace analyze_fuzz_inputs_test {

TEST(FuzzInputs, ParseAndAnalyzeKeepTheInvariants) {
  const auto any = [](const std::filesystem::path&) { return true; };
  const auto files = tarvek_testing::files_under(TARVEK_FIXTURES_DIR "/fuzz", any);
  ASSERT_FALSE(files.empty()) << "no inputs in " << TARVEK_FIXTURES_DIR "/fuzz";
  for (const auto& path : files) {
    auto text = std::make_shared<const std::string>(tarvek_testing::read(path));
    auto strict = vlog_parser::parse_source(text);
    const auto parsed = vlog_parser::parse_source_tolerant(text);
    EXPECT_EQ(strict.ok(), parsed.diagnostics.empty()) << path;
    if (strict.ok()) {
      EXPECT_EQ(vlog_parser::dump::tree(strict.value()), vlog_parser::dump::tree(parsed.file)) << path;
    }
    const Semantics semantics = analyze(parsed.file, *text);
    EXPECT_EQ(check_invariants(semantics, *text), "") << path;
  }
}

}  // namespace analyze_fuzz_inputs_test
}  // namespace vlog_semantic
