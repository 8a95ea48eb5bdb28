// Formats every file of the real-world corpus (scripts/corpus, found through
// TARVEK_CORPUS_DIR): a file that does not parse strictly is refused with
// its parse error; every other file passes verification, and formatting the
// output again gives it back byte for byte.

#include "testing/corpus.h"

#include <gtest/gtest.h>

#include "vlog_formatter/format.h"

namespace vlog_formatter {
namespace {

TEST(FormatCorpus, EveryParsedFileVerifiesAndConverges) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  const format::Options options{100, 2};
  std::size_t formatted = 0;
  std::size_t refused = 0;
  std::size_t failed = 0;
  for (const auto& path : files) {
    const std::string source = tarvek_testing::read(path);
    auto result = format::format_file(source, options);
    if (!result.ok()) {
      if (std::holds_alternative<vlog_parser::Error>(result.error().kind)) {
        ++refused;
        continue;
      }
      ADD_FAILURE() << path.string() << ": " << result.error().display();
      if (++failed >= 5) return;  // a few files say enough
      continue;
    }
    ++formatted;
    auto again = format::format_once(result.value(), options);
    ASSERT_TRUE(again.ok()) << path.string();
    ASSERT_EQ(again.value(), result.value()) << path.string();
  }
  std::printf("formatted: %zu, refused: parse: %zu\n", formatted, refused);
  EXPECT_GT(formatted, 0u);
}

}  // namespace
}  // namespace vlog_formatter
