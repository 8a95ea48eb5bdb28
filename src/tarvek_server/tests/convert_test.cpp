#include "tarvek_server/protocol/convert.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/unicode.h"

namespace tarvek_server::convert {
namespace convert_test {

using vlog_parser::line_index::LineIndex;
using vlog_parser::span::TextRange;

std::string show(const Position& p) { return std::to_string(p.line) + ":" + std::to_string(p.character); }

// A text with the tables a Document keeps beside it.
struct Converted {
  explicit Converted(std::string t) : text(std::move(t)), index(text), table(text) {}
  Positions positions() const { return {text, index, table}; }

  std::string text;
  LineIndex index;
  LineTable table;
};

// "é" is two bytes (one unit), "€" three bytes (one unit), "😀" four bytes (two units).
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\nxy";
const std::string kCrOnly = "ab\rcd\r\ref";
const std::string kMixedEnds = "a\r\nb\rc\nd\r";
const std::string kWideEnds = "\xC3\xA9\r\xE2\x82\xAC\r\n\xF0\x9F\x98\x80";

TEST(Positions, PositionOfOffset) {
  struct Case {
    std::string text;
    std::uint32_t offset;
    Position want;
  };
  const std::vector<Case> cases = {
      {"", 0, {0, 0}},
      {"", 7, {0, 0}},
      {"ab\ncd", 2, {0, 2}},   // the "\n" itself
      {"ab\ncd", 3, {1, 0}},   // first byte of the second line
      {"ab\ncd", 99, {1, 2}},  // past the end: the text end
      {"ab\n", 3, {1, 0}},     // end of a text ending with "\n"
      {"a\r\nb", 1, {0, 1}},   // the "\r"
      {"a\r\nb", 2, {0, 1}},   // the "\n" of "\r\n" sits where the "\r" does
      {"a\r\nb", 3, {1, 0}},
      {"\r\r\n", 2, {1, 0}},  // a lone "\r", then the "\n" of a "\r\n"
      {"a\rb", 1, {0, 1}},    // a lone "\r" ends its line
      {"a\rb", 2, {1, 0}},
      {"a\rb", 3, {1, 1}},
      {kMixed, 1, {0, 1}},
      {kMixed, 2, {0, 1}},  // second byte of "é": that character
      {kMixed, 3, {0, 2}},
      {kMixed, 5, {0, 2}},   // inside "€"
      {kMixed, 6, {0, 3}},   // start of "😀"
      {kMixed, 9, {0, 3}},   // last byte of "😀"
      {kMixed, 10, {0, 5}},  // after "😀": two units
      {kMixed, 11, {0, 6}},
      {kMixed, 13, {1, 1}},
      // Old Mac line ends: "ab", "cd", "", "ef".
      {kCrOnly, 2, {0, 2}},
      {kCrOnly, 3, {1, 0}},
      {kCrOnly, 5, {1, 2}},
      {kCrOnly, 6, {2, 0}},
      {kCrOnly, 7, {3, 0}},
      {kCrOnly, 9, {3, 2}},
      // All three line ends: "a", "b", "c", "d", "".
      {kMixedEnds, 2, {0, 1}},  // the "\n" of the "\r\n"
      {kMixedEnds, 3, {1, 0}},
      {kMixedEnds, 4, {1, 1}},
      {kMixedEnds, 5, {2, 0}},
      {kMixedEnds, 6, {2, 1}},
      {kMixedEnds, 8, {3, 1}},
      {kMixedEnds, 9, {4, 0}},
      // "é", "€", "😀" after a lone "\r" and a "\r\n".
      {kWideEnds, 2, {0, 1}},
      {kWideEnds, 3, {1, 0}},
      {kWideEnds, 6, {1, 1}},
      {kWideEnds, 7, {1, 1}},
      {kWideEnds, 8, {2, 0}},
      {kWideEnds, 10, {2, 0}},
      {kWideEnds, 12, {2, 2}},
  };
  for (const Case& c : cases) {
    const Converted converted(c.text);
    EXPECT_EQ(show(converted.positions().position(c.offset)), show(c.want))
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
      {"a\rb\n", {0, 2}, 1},  // a lone "\r" ends the line
      {"a\rb\n", {1, 0}, 2},
      {"a\r", {0, 5}, 1},  // a final "\r" on the last line is not content
      {"ab\n", {1, 0}, 3},
      {kMixed, {0, 1}, 1},
      {kMixed, {0, 2}, 3},
      {kMixed, {0, 3}, 6},
      {kMixed, {0, 4}, 10},  // between the halves of "😀": after it
      {kMixed, {0, 5}, 10},
      {kMixed, {0, 6}, 11},
      {kMixed, {0, 60}, 11},
      {kMixed, {1, 1}, 13},
      {kCrOnly, {0, 9}, 2},  // clamps before the lone "\r"
      {kCrOnly, {1, 1}, 4},
      {kCrOnly, {2, 0}, 6},
      {kCrOnly, {2, 5}, 6},
      {kCrOnly, {3, 2}, 9},
      {kCrOnly, {4, 0}, 9},
      {kMixedEnds, {0, 3}, 1},  // before the whole "\r\n"
      {kMixedEnds, {1, 3}, 4},
      {kMixedEnds, {2, 0}, 5},
      {kMixedEnds, {2, 4}, 6},
      {kMixedEnds, {3, 7}, 8},
      {kMixedEnds, {4, 0}, 9},  // the empty line after a final lone "\r"
      {kMixedEnds, {5, 0}, 9},
      {kWideEnds, {0, 1}, 2},
      {kWideEnds, {1, 9}, 6},
      {kWideEnds, {2, 1}, 12},  // between the halves of "😀": after it
  };
  for (const Case& c : cases) {
    const Converted converted(c.text);
    EXPECT_EQ(converted.positions().offset(c.pos), c.want)
        << "text=" << testing::PrintToString(c.text) << " pos=" << show(c.pos);
  }
}

// Every character start maps to a position that maps back to it.
TEST(Positions, RoundTripsCharacterStarts) {
  const std::string text = "x\xC3\xA9\r\n\xF0\x9F\x98\x80y\n\n\xE2\x82\xAC";
  const Converted converted(text);
  const Positions positions = converted.positions();
  for (std::uint32_t o = 0; o <= text.size(); ++o) {
    const bool boundary = o == text.size() || (static_cast<unsigned char>(text[o]) & 0xC0) != 0x80;
    const bool after_cr = o > 0 && text[o - 1] == '\r';
    if (!boundary || after_cr) continue;
    EXPECT_EQ(positions.offset(positions.position(o)), o) << "offset=" << o;
  }
}

// A range's end is searched for from its start's line, and a cursor's start
// from the start before; both ends must be where position() puts them, for
// ranges within a line, across many lines (the search doubles its stride),
// reversed, past the end, and starts that move forward and back.
TEST(Positions, RangeAgreesWithPositionOfEachEnd) {
  std::string many;
  for (int i = 0; i < 70; ++i) many += i % 3 == 0 ? "ab\r\n" : i % 3 == 1 ? "\xC3\xA9\r" : "\n";
  for (const std::string& text : {many, kMixed, kCrOnly, kMixedEnds, kWideEnds, std::string()}) {
    const Converted converted(text);
    const Positions positions = converted.positions();
    RangeCursor cursor(positions);  // walks forward, then back to 0 for each start
    const auto last = static_cast<std::uint32_t>(text.size() + 2);
    for (std::uint32_t start = 0; start <= last; ++start) {
      for (std::uint32_t end = 0; end <= last; ++end) {
        const std::string want = show(positions.position(start)) + "-" + show(positions.position(end));
        const Range r = positions.range({start, end});
        ASSERT_EQ(show(r.start) + "-" + show(r.end), want)
            << "text=" << testing::PrintToString(text) << " range=" << start << ".." << end;
        const Range c = cursor.range({end, start});
        ASSERT_EQ(show(c.end) + "-" + show(c.start), want)
            << "cursor; text=" << testing::PrintToString(text) << " range=" << end << ".." << start;
      }
    }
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
      {"abc\ndef", {1, 2}, "0:1-0:2"},
      {"abc\ndef", {1, 6}, "0:1-1:2"},
      {"abc\ndef", {5, 5}, "1:0-1:3"},    // empty range: its whole line
      {"abc\r\ndef", {1, 1}, "0:0-0:3"},  // the line ends before "\r\n"
      {six_lines, {18, 18}, "4:0-4:5"},   // empty line 5 covers line 4
      {"\nabc", {0, 0}, "0:0-0:0"},       // empty first line stays empty
      {"", {0, 0}, "0:0-0:0"},
      {"abc\n", {4, 4}, "0:0-0:3"},           // the empty last line after a "\n"
      {"abc\n", {50, 50}, "0:0-0:3"},         // past the end: the last line
      {"ab\n\n\ncd", {4, 4}, "1:0-1:0"},      // the previous line is empty too
      {"a\xC3\xA9z", {2, 2}, "0:0-0:3"},      // inside a character
      {"abc\r\rdef", {4, 4}, "0:0-0:3"},      // empty line between lone "\r"s
      {"abc\r\n\r\ndef", {5, 5}, "0:0-0:3"},  // a "\r\n" alone is an empty line
      {"ab\rcd", {4, 4}, "1:0-1:2"},
  };
  for (const Case& c : cases) {
    const Converted converted(c.text);
    const Range r = converted.positions().diagnostic_range(c.range);
    EXPECT_EQ(show(r.start) + "-" + show(r.end), c.want)
        << "text=" << testing::PrintToString(c.text) << " range=" << c.range.start << ".." << c.range.end;
  }
}

// Whether the protocol's lines differ from the parser's, known once per text.
TEST(LineTable, TellsALoneCr) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},    {"a\nb", false},    {"a\r\nb\r\n", false}, {"\xC3\xA9\r\n", false},
      {"a\rb", true}, {"a\r\r\nb", true}, {"a\nb\r", true},      {"\xC3\xA9\r\n\r", true},
  };
  for (const auto& [text, lone_cr] : cases)
    EXPECT_EQ(LineTable(text).lone_cr(), lone_cr) << "text=" << testing::PrintToString(text);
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
      {"ab\rcd\ref", 3, 4, "cd"},  // a lone "\r" ends a line
      {"ab\rcd\ref", 0, 4, "ab\rcd"},
  };
  for (const Case& c : cases) {
    const Converted converted(c.text);
    EXPECT_EQ(converted.positions().whole_lines(c.start, c.end), c.want)
        << "text=" << testing::PrintToString(c.text) << " " << c.start << ".." << c.end;
  }
}

// The protocol's view of a text worked out one character at a time (a
// malformed byte is a character): the position of every byte offset, and per
// line its content's character starts with their UTF-16 columns.
struct Walked {
  std::vector<Position> at;  // by byte offset, 0..size
  std::vector<bool> stray;   // a continuation byte that is a character of its own
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> lines;  // (offset, column)

  explicit Walked(const std::string& text) : at(text.size() + 1), stray(text.size() + 1), lines(1) {
    Position p;
    std::size_t i = 0;
    while (i < text.size()) {
      at[i] = p;
      lines.back().push_back({static_cast<std::uint32_t>(i), p.character});
      const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      if (crlf || text[i] == '\n' || text[i] == '\r') {
        if (crlf) at[++i] = p;
        ++i;
        p = {p.line + 1, 0};
        lines.emplace_back();
        continue;
      }
      const support::DecodedChar c = support::decode_utf8(text, i);
      stray[i] = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
      for (std::size_t k = 0; k < c.length; ++k) at[i + k] = p;
      p.character += c.code_point > 0xFFFF ? 2 : 1;
      i += c.length;
    }
    at[text.size()] = p;
    lines.back().push_back({static_cast<std::uint32_t>(text.size()), p.character});
  }

  // The first boundary of the line at `character` units or more, else its content's end.
  std::uint32_t offset(Position pos, std::uint32_t size) const {
    if (pos.line >= lines.size()) return size;
    for (const auto& [offset, column] : lines[pos.line]) {
      if (column >= pos.character) return offset;
    }
    return lines[pos.line].back().first;
  }
};

// Long lines put many checkpoints inside one line and characters across
// their edges; every offset and every position is compared with the walk.
// Malformed bytes (a stray continuation byte, a cut sequence) count as the
// character walk counts them.
TEST(Positions, AgreeWithACharacterWalkOnLongLines) {
  const std::vector<std::string> pieces = {"a",    "bcdefgh",  "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                           "\x80", "\xE2\x82", "\r",       "\n",           "\r\n"};
  std::vector<std::string> texts = {std::string(300, 'x') + "\r" + std::string(200, 'y') + "\r\n" + "z"};
  std::uint32_t state = 7;
  for (const auto& [breaks, malformed] : {std::pair{0u, false}, {1u, false}, {8u, false}, {8u, true}}) {
    std::string text;
    while (text.size() < 700) {
      state = state * 1103515245 + 12345;
      const std::size_t piece = (state >> 16) % pieces.size();
      if (piece < 5 || (piece < 7 && malformed) || (piece >= 7 && (state >> 8) % 64 < breaks))
        text += pieces[piece];
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const Converted converted(text);
    const Positions positions = converted.positions();
    const Walked walked(text);
    const auto size = static_cast<std::uint32_t>(text.size());
    for (std::uint32_t o = 0; o <= size + 1; ++o) {
      if (o < size && walked.stray[o]) continue;  // a stray byte's "character start" is not defined
      ASSERT_EQ(show(positions.position(o)), show(walked.at[std::min(o, size)]))
          << "text=" << testing::PrintToString(text) << " offset=" << o;
    }
    for (std::uint32_t line = 0; line <= walked.lines.size(); ++line) {
      const std::uint32_t width = line < walked.lines.size() ? walked.lines[line].back().second : 0;
      for (std::uint32_t character = 0; character <= width + 2; ++character) {
        ASSERT_EQ(positions.offset({line, character}), walked.offset({line, character}, size))
            << "text=" << testing::PrintToString(text) << " pos=" << line << ":" << character;
      }
    }
  }
}

}  // namespace convert_test
}  // namespace tarvek_server::convert
