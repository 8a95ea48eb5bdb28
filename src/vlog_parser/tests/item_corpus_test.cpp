// Parses every file of the real-world corpus (scripts/corpus) strictly and
// tolerantly: no crash, every strict success keeps every comment exactly once
// and gives the same tree as the tolerant parse, and the diagnostics are
// counted by message so that changes show.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/corpus.h"
#include "vlog_parser/tests/item_fixture.h"

namespace vlog_parser {
namespace item_corpus_test {

using testing::first_unconserved_comment;
using testing::text_of;

using tarvek_testing::corpus_files;
using tarvek_testing::read;

// The message without the found token, which varies from file to file.
std::string message_kind(const std::string& message) {
  std::size_t found = message.rfind(" (found ");
  return found == std::string::npos ? message : message.substr(0, found);
}

TEST(ItemCorpus, EveryFileParsesAndKeepsItsComments) {
  const auto files = corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  std::map<std::string, int> by_message;
  int strict_ok = 0;
  int tolerant_clean = 0;
  for (const auto& path : files) {
    const std::string text = read(path);
    auto tolerant = parse_source_tolerant(text_of(text));
    if (tolerant.diagnostics.empty()) ++tolerant_clean;
    for (const auto& d : tolerant.diagnostics) ++by_message[message_kind(d.message)];
    auto strict = parse_source(text_of(text));
    EXPECT_EQ(strict.ok(), tolerant.diagnostics.empty()) << path;
    if (!strict.ok()) continue;
    ++strict_ok;
    const std::string strict_dump = dump::tree(strict.value());
    EXPECT_EQ(first_unconserved_comment(text, strict_dump), "") << path;
    // Without diagnostics, tolerance must not change what was read.
    if (tolerant.diagnostics.empty()) {
      EXPECT_EQ(strict_dump, dump::tree(tolerant.file)) << path;
    }
  }
  std::vector<std::pair<int, std::string>> counts;
  for (const auto& [message, n] : by_message) counts.emplace_back(n, message);
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string report = fmt::format("{} files, {} parse strictly, {} without diagnostics\n", files.size(),
                                   strict_ok, tolerant_clean);
  for (const auto& [n, message] : counts) report += fmt::format("{:6} {}\n", n, message);
  std::fputs(report.c_str(), stdout);
  RecordProperty("strict_ok", strict_ok);
}

}  // namespace item_corpus_test
}  // namespace vlog_parser
