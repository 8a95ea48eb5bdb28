#include "vlog_semantic/scan.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlog_semantic::scan {
namespace scan_test {

struct ScanCase {
  std::string text;
  std::string name;
  std::string found;  // every successive find as "start..end", blank-separated
  std::size_t start = 0;
  std::size_t end = std::string::npos;
};

std::string find_all(const ScanCase& c) {
  NameScanner scanner(c.text, c.start, c.end);
  std::string out;
  for (int guard = 0; guard < 16; ++guard) {
    const auto r = scanner.find(c.name);
    if (!r) break;
    out += fmt::format("{}{}..{}", out.empty() ? "" : " ", r->start, r->end);
  }
  return out;
}

TEST(NameScanner, FindsWholeWordsOutsideStringsCommentsAndMacros) {
  const std::vector<ScanCase> cases = {
      {"x + x", "x", "0..1 4..5"},
      {"xx x_1 x", "x", "7..8"},
      {"\"x\" // x", "x", ""},
      {"\"x\" // x\nx", "x", "9..10"},
      {"// x\rx // x\r\nx", "x", "5..6 13..14"},  // a lone "\r" ends a line comment too
      {"\"a\\\"x\" x", "x", "7..8"},              // an escaped quote does not end the string
      {"\"x", "x", ""},                           // unterminated string
      {"/* x */ x", "x", "8..9"},
      {"/* x", "x", ""},  // unterminated block comment
      {"/*/ x */ y", "x", ""},
      {"a / x", "x", "4..5"},
      {"`x x", "x", "3..4"},
      {"`x(x) x", "x", "3..4 6..7"},  // only the macro name is skipped
      {"\\x y", "x", ""},
      {"\\x y", "\\x", "0..2"},
      {"\\a+b\vc d", "\\a+b\vc", "0..6"},  // a vertical tab does not end an escaped name
      {"8'hx", "x", ""},
      {"8'hx", "hx", "2..4"},
      {"$x x", "x", "3..4"},
      {"$x x", "$x", "0..2"},
      {"ab\xC3\xA9 ab", "ab", "0..2 5..7"},
      // A window ending inside a word never yields a piece of it.
      {"abc", "ab", "", 0, 2},
      {"x abc", "abc", "2..5", 0, 3},
      {"x // x", "x", "0..1", 0, 4},
      {"x x x", "x", "2..3", 1, 4},
      {"x", "x", "", 5, 9},  // a window past the text
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(find_all(c), c.found) << "text: " << c.text << " name: " << c.name;
  }
}

TEST(NameScanner, SkipWordStopsAtTheTextEnd) {
  NameScanner scanner("abc", 3, 3);
  scanner.skip_word();
  EXPECT_EQ(scanner.pos(), 3u);
  NameScanner escaped("\\ab cd", 0, 6);
  escaped.skip_word();
  EXPECT_EQ(escaped.pos(), 3u);
}

}  // namespace scan_test
}  // namespace vlog_semantic::scan
