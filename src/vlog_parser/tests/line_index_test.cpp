/*
 * Checks the positions a reader of diagnostics sees: byte offsets turned into one-based line and
 * column pairs, and errors printed with their kind ahead of their position. Each offset row builds
 * an index of its own and checks its line starts, its length and one lookup.
 */
#include "vlog_parser/lexer/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/parser/error.h"

namespace vlog_parser {
namespace line_index_test {

using line_index::LineIndex;

TEST(LineIndex, MapsOffsetsToLinesAndByteColumns) {
  struct Case {
    std::string text;
    std::vector<std::uint32_t> starts;
    std::uint32_t offset, line, column;
  };
  const Case cases[] = {
      {"", {0}, 0, 1, 1},
      {"", {0}, 7, 1, 1},
      {"a\n", {0, 2}, 1, 1, 2},  // the line feed belongs to the line it ends
      {"a\n", {0, 2}, 2, 2, 1},
      {"a\n", {0, 2}, 99, 2, 1},  // clamped to the end
      {"a\r\nb", {0, 3}, 1, 1, 2},
      {"a\r\nb", {0, 3}, 2, 1, 3},
      {"a\r\nb", {0, 3}, 3, 2, 1},
      {"\xC3\xA9;", {0}, 2, 1, 3},  // columns count bytes
      {"\xEF\xBB\xBFx", {0}, 3, 1, 4},
      {"\n\n\n", {0, 1, 2, 3}, 2, 3, 1},
  };
  for (const Case& c : cases) {
    const LineIndex index(c.text);
    EXPECT_EQ(index.line_starts(), c.starts) << c.text;
    EXPECT_EQ(index.len(), c.text.size());
    // An offset past the end gives the end's position: 99 in "a\n" is read as 2, where the second
    // line starts, so 2:1.
    EXPECT_EQ(index.line_col(c.offset), std::make_pair(c.line, c.column)) << c.text << " @" << c.offset;
  }
}

// Both errors hold the same message and position, so only the kind can change the prefix.
TEST(ErrorDisplay, NamesTheKindThenLineColumnAndMessage) {
  const Error parse{parser::ParseError{"M", 3, 9}};
  const Error lex{lexer::LexError{"M", 3, 9}};
  EXPECT_EQ(parse.display(), "parse error: 3:9: M");
  EXPECT_EQ(lex.display(), "lex error: 3:9: M");
  EXPECT_FALSE(parse.is_lex());
  EXPECT_TRUE(lex.is_lex());
}

}  // namespace line_index_test
}  // namespace vlog_parser
