// Runs the lexer over every file of the real-world corpus (scripts/corpus) and
// checks the invariants that every later layer relies on.

#include "testing/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"

namespace vlog_parser::lexer {
namespace corpus_test {

using tarvek_testing::corpus_files;
using tarvek_testing::read;

bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every non-blank byte lies in exactly one token or comment, and every token's
// and comment's line and column are those of its start offset.
std::string check_invariants(const std::string& text, const TokenList& tokens) {
  struct Span {
    std::uint32_t start, end;
  };
  std::vector<Span> spans;
  const line_index::LineIndex index(text);
  auto check_position = [&](std::uint32_t start, std::uint32_t line, std::uint32_t column) {
    return index.line_col(start) == std::make_pair(line, column);
  };
  if (tokens.line_index().line_starts() != index.line_starts()) return "line starts differ";
  for (const token::Token& t : tokens) {
    const auto [line, column] = tokens.line_column(t);
    if (!check_position(t.start, line, column)) return "position of token at " + std::to_string(t.start);
    if (t.kind != token::TokenKind::Eof) spans.push_back({t.start, t.end});
    for (const token::Comment& c : t.leading()) {
      if (!check_position(c.start, c.line, c.column))
        return "position of comment at " + std::to_string(c.start);
      spans.push_back({c.start, c.end});
    }
    if (t.trailing() != nullptr) spans.push_back({t.trailing()->start, t.trailing()->end});
  }
  std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.start < b.start; });
  std::uint32_t covered = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (const Span& s : spans) {
    if (s.start < covered) return "overlap at " + std::to_string(s.start);
    for (std::uint32_t i = covered; i < s.start; ++i) {
      if (!is_blank_byte(text[i])) return "uncovered byte at " + std::to_string(i);
    }
    covered = s.end;
  }
  for (std::uint32_t i = covered; i < text.size(); ++i) {
    if (!is_blank_byte(text[i])) return "uncovered byte at " + std::to_string(i);
  }
  return "";
}

TEST(Corpus, EveryFileLexesAndKeepsTheInvariants) {
  const auto files = corpus_files();
  ASSERT_FALSE(files.empty())
      << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to the folder it prints";
  std::vector<std::string> failures;
  for (const auto& path : files) {
    const std::string text = read(path);
    auto tokens = tokenize(text);
    if (!tokens.ok()) {
      failures.push_back(path.string() + ": " + tokens.error().display());
      continue;
    }
    const std::string broken = check_invariants(text, *tokens);
    EXPECT_EQ(broken, "") << path;
  }
  // Files that do not lex are listed; none is expected in the corpus we use.
  for (const auto& f : failures) ADD_FAILURE() << "does not lex: " << f;
  RecordProperty("files", static_cast<int>(files.size()));
}

}  // namespace corpus_test
}  // namespace vlog_parser::lexer
