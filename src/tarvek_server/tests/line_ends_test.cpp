// The line ends of text the server writes into documents.

#include "tarvek_server/protocol/line_ends.h"

#include <gtest/gtest.h>

#include <string>

#include "tarvek_server/protocol/edit_writer.h"

namespace tarvek_server::line_ends {
namespace line_ends_test {

TEST(LineEnds, StyleIsTheFirstLineEnd) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"", "\n"},         {"module m;", "\n"}, {"a\nb\r\n", "\n"}, {"a\r\nb\n", "\r\n"},
      {"a\rb\r\n", "\r"}, {"a\r", "\r"},       {"\r\n", "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(style_of(c.text), c.want) << c.text;
}

TEST(LineEnds, InsertedTextTakesTheStyle) {
  const struct {
    std::string inserted, style, want;
  } cases[] = {
      {",\n  input logic b", "\r\n", ",\r\n  input logic b"},
      {"\na\n\nb\n", "\r\n", "\r\na\r\n\r\nb\r\n"},
      {"a\r\nb\nc", "\r\n", "a\r\nb\r\nc"},  // a "\r\n" copied from the document stays
      {"a\nb", "\r", "a\rb"},
      {"a\r\nb\nc", "\n", "a\r\nb\nc"},
      {"no break", "\r\n", "no break"},
  };
  for (const auto& c : cases) EXPECT_EQ(in_style(c.inserted, c.style), c.want) << c.inserted;
}

TEST(LineEnds, UnifiedWritesEveryLineEndAsLineFeed) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"\r\r\n\n\r", "\n\n\n\n"},
      {"no break", "no break"},
  };
  for (const auto& c : cases) EXPECT_EQ(unified(c.text), c.want) << c.text;
}

TEST(LineEnds, EditWriterConvertsRangesAndLineEnds) {
  const std::string crlf = "module leaf(input logic a);\r\nendmodule\r\n";
  const protocol::TextEdit added = protocol::EditWriter(crlf).edit({26, 26}, ",\n  input logic b");
  EXPECT_EQ(added.range, (protocol::Range{{0, 26}, {0, 26}}));
  EXPECT_EQ(added.new_text, ",\r\n  input logic b");
  const std::string lone_cr = "a\rb\rc";
  const protocol::TextEdit put = protocol::EditWriter(lone_cr).edit({4, 5}, "x\ny");
  EXPECT_EQ(put.range, (protocol::Range{{2, 0}, {2, 1}}));
  EXPECT_EQ(put.new_text, "x\ry");
}

}  // namespace line_ends_test
}  // namespace tarvek_server::line_ends
