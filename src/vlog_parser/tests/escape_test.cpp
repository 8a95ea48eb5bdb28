#include "vlog_parser/lexer/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace vlog_parser::escape {
namespace escape_test {

// One text with every byte on which the styles disagree: each dump's golden
// texts depend on its style writing them exactly so.
TEST(Escape, EachStyleEscapesItsOwnSet) {
  const std::string text = "a\"\\\n\t\r\x01\x7f\xc2\x85\xc3\xa9\xff";
  struct Case {
    Style style;
    std::string want;
  };
  const Case cases[] = {
      {Style::LineFeeds, "\"a\\\"\\\\\\n\t\r\x01\x7f\xc2\x85\xc3\xa9\xff\""},
      {Style::ControlBytes, "\"a\\\"\\\\\\n\\t\\r\\x01\x7f\xc2\x85\xc3\xa9\xff\""},
      {Style::ControlBytesAndDel, "\"a\\\"\\\\\\n\\t\\r\\x01\\x7f\xc2\x85\xc3\xa9\xff\""},
      {Style::ControlCharacters, "\"a\\\"\\\\\\n\\t\\r\\u{1}\\u{7f}\\u{85}\xc3\xa9\xff\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quoted(text, c.style), c.want) << static_cast<int>(c.style);
    EXPECT_EQ(quoted("", c.style), "\"\"") << static_cast<int>(c.style);
  }
}

}  // namespace escape_test
}  // namespace vlog_parser::escape
