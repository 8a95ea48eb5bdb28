#include "tarvek_server/convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvek_server::convert {
namespace {

using vlog_parser::line_index::LineIndex;
using vlog_parser::span::TextRange;

std::string show(const Position& p) { return std::to_string(p.line) + ":" + std::to_string(p.character); }

// "é" is two bytes (one unit), "€" three bytes (one unit), "😀" four bytes (two units).
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\nxy";

TEST(Positions, PositionOfOffset) {
  struct Case {
    std::string text;
    std::uint32_t offset;
    Position want;
  };
  const std::vector<Case> cases = {
      {"", 0, {0, 0}},        {"", 7, {0, 0}},
      {"ab\ncd", 2, {0, 2}},                          // the "\n" itself
      {"ab\ncd", 3, {1, 0}},                          // first byte of the second line
      {"ab\ncd", 99, {1, 2}},                         // past the end: the text end
      {"ab\n", 3, {1, 0}},                            // end of a text ending with "\n"
      {"a\r\nb", 1, {0, 1}},                          // the "\r"
      {"a\r\nb", 2, {0, 1}},                          // the "\n" of "\r\n" sits where the "\r" does
      {"a\r\nb", 3, {1, 0}},  {"\r\r\n", 2, {0, 1}},  // only the "\r" just before the offset is skipped
      {"a\rb", 2, {0, 1}},                            // a lone "\r" inside a line, just before the offset
      {"a\rb", 3, {0, 3}},    {kMixed, 1, {0, 1}},
      {kMixed, 2, {0, 1}},                          // second byte of "é": that character
      {kMixed, 3, {0, 2}},    {kMixed, 5, {0, 2}},  // inside "€"
      {kMixed, 6, {0, 3}},                          // start of "😀"
      {kMixed, 9, {0, 3}},                          // last byte of "😀"
      {kMixed, 10, {0, 5}},                         // after "😀": two units
      {kMixed, 11, {0, 6}},   {kMixed, 13, {1, 1}},
  };
  for (const Case& c : cases) {
    const LineIndex index(c.text);
    const Positions positions(c.text, index);
    EXPECT_EQ(show(positions.position(c.offset)), show(c.want))
        << "text=" << testing::PrintToString(c.text) << " offset=" << c.offset;
  }
}

TEST(Positions, OffsetOfPosition) {
  struct Case {
    std::string text;
    Position pos;
    std::uint32_t want;
  };
  const std::vector<Case> cases = {
      {"", {0, 0}, 0},
      {"", {0, 4}, 0},
      {"", {3, 0}, 0},
      {"ab\ncd", {0, 1}, 1},
      {"ab\ncd", {0, 9}, 2},  // past the line: before its "\n"
      {"ab\ncd", {1, 0}, 3},
      {"ab\ncd", {1, 2}, 5},
      {"ab\ncd", {2, 0}, 5},  // a line past the last: the text
                              // length
      {"ab\ncd", {7, 3}, 5},
      {"a\r\nb", {0, 1}, 1},
      {"a\r\nb", {0, 5}, 1},  // clamps before the "\r\n"
      {"a\r\nb", {1, 0}, 3},
      {"a\rb\n", {0, 2}, 2},  // a "\r" inside the line is content
      {"a\r", {0, 5}, 1},     // a final "\r" on the last line is not content
      {"ab\n", {1, 0}, 3},
      {kMixed, {0, 1}, 1},
      {kMixed, {0, 2}, 3},
      {kMixed, {0, 3}, 6},
      {kMixed, {0, 4}, 10},  // between the halves of "😀": after it
      {kMixed, {0, 5}, 10},
      {kMixed, {0, 6}, 11},
      {kMixed, {0, 60}, 11},
      {kMixed, {1, 1}, 13},
  };
  for (const Case& c : cases) {
    const LineIndex index(c.text);
    const Positions positions(c.text, index);
    EXPECT_EQ(positions.offset(c.pos), c.want)
        << "text=" << testing::PrintToString(c.text) << " pos=" << show(c.pos);
  }
}

// Every character start maps to a position that maps back to it.
TEST(Positions, RoundTripsCharacterStarts) {
  const std::string text = "x\xC3\xA9\r\n\xF0\x9F\x98\x80y\n\n\xE2\x82\xAC";
  const LineIndex index(text);
  const Positions positions(text, index);
  for (std::uint32_t o = 0; o <= text.size(); ++o) {
    const bool boundary = o == text.size() || (static_cast<unsigned char>(text[o]) & 0xC0) != 0x80;
    const bool after_cr = o > 0 && text[o - 1] == '\r';
    if (!boundary || after_cr) continue;
    EXPECT_EQ(positions.offset(positions.position(o)), o) << "offset=" << o;
  }
}

TEST(Positions, DiagnosticRange) {
  struct Case {
    std::string text;
    TextRange range;
    std::string want;  // "line:char-line:char"
  };
  const std::string six_lines = "l0\nl1\nl2\nl3\nline4\n\nl6";
  const std::vector<Case> cases = {
      {"abc\ndef", {1, 2}, "0:1-0:2"},   {"abc\ndef", {1, 6}, "0:1-1:2"},
      {"abc\ndef", {5, 5}, "1:0-1:3"},                                  // empty range: its whole line
      {"abc\r\ndef", {1, 1}, "0:0-0:3"},                                // the line ends before "\r\n"
      {six_lines, {18, 18}, "4:0-4:5"},                                 // empty line 5 covers line 4
      {"\nabc", {0, 0}, "0:0-0:0"},                                     // empty first line stays empty
      {"", {0, 0}, "0:0-0:0"},           {"abc\n", {4, 4}, "0:0-0:3"},  // the empty last line after a "\n"
      {"abc\n", {50, 50}, "0:0-0:3"},                                   // past the end: the last line
      {"ab\n\n\ncd", {4, 4}, "1:0-1:0"},                                // the previous line is empty too
      {"a\xC3\xA9z", {2, 2}, "0:0-0:3"},                                // inside a character
  };
  for (const Case& c : cases) {
    const LineIndex index(c.text);
    const Positions positions(c.text, index);
    const Range r = positions.diagnostic_range(c.range);
    EXPECT_EQ(show(r.start) + "-" + show(r.end), c.want)
        << "text=" << testing::PrintToString(c.text) << " range=" << c.range.start << ".." << c.range.end;
  }
}

TEST(Positions, WholeLines) {
  struct Case {
    std::string text;
    std::uint32_t start;
    std::uint32_t end;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"ab\ncd\nef", 4, 4, "cd"},  // inside one line: without its "\n"
      {"ab\ncd\nef", 0, 4, "ab\ncd"},
      {"ab\ncd\nef", 1, 99, "ab\ncd\nef"},
      {"ab\r\ncd", 0, 1, "ab\r"},  // a "\r" before the "\n" is kept
      {"ab\ncd\nef", 7, 1, ""},    // start on a later line than end
      {"ab\ncd", 4, 3, "cd"},      // reversed inside one line: still that line
      {"", 0, 0, ""},
      {"ab\n", 3, 3, ""},
  };
  for (const Case& c : cases) {
    const LineIndex index(c.text);
    const Positions positions(c.text, index);
    EXPECT_EQ(positions.whole_lines(c.start, c.end), c.want)
        << "text=" << testing::PrintToString(c.text) << " " << c.start << ".." << c.end;
  }
}

}  // namespace
}  // namespace tarvek_server::convert
