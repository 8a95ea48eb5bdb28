#include "support/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace unicode_test {

TEST(DecodeUtf8, DecodesWellFormedAndReplacesMalformedSequences) {
  struct Case {
    std::string text;
    char32_t code_point;
    std::uint32_t length;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x80\xA8", 0x2028, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC3", kReplacementChar, 1},              // truncated
      {"\xE2\x80", kReplacementChar, 1},          // truncated
      {"\x80", kReplacementChar, 1},              // stray continuation
      {"\xC0\xAF", kReplacementChar, 1},          // overlong
      {"\xED\xA0\x80", kReplacementChar, 1},      // surrogate
      {"\xF4\x90\x80\x80", kReplacementChar, 1},  // past U+10FFFF
      {"\xFF", kReplacementChar, 1},
  };
  for (const Case& c : cases) {
    const DecodedChar d = decode_utf8(c.text, 0);
    EXPECT_EQ(d.code_point, c.code_point) << c.text;
    EXPECT_EQ(d.length, c.length) << c.text;
  }
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text, both, end;
  };
  const Case cases[] = {
      {"", "", ""},
      {"  a b \t", "a b", "  a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x", "\xC2\xA0x"},          // NBSP, ideographic space
      {"x\xE2\x80\x8B", "x\xE2\x80\x8B", "x\xE2\x80\x8B"},  // zero-width space is not white space
      {"\r\n\v\f", "", ""},
      {"a\xC3", "a\xC3", "a\xC3"},  // a truncated character is kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim(c.text), c.both) << c.text;
    EXPECT_EQ(trim_end(c.text), c.end) << c.text;
  }
}

TEST(ValidUtf8, FindsAndReplacesMalformedSequences) {
  struct Case {
    std::string text;
    std::size_t first_invalid;
    std::string valid;
  };
  const Case cases[] = {
      {"", std::string::npos, ""},
      {"caf\xC3\xA9", std::string::npos, "caf\xC3\xA9"},
      {"\xEF\xBF\xBD", std::string::npos, "\xEF\xBF\xBD"},  // a real U+FFFD is valid
      {std::string("a\xFF") + "b", 1, std::string("a\xEF\xBF\xBD") + "b"},
      {"ab\xC3", 2, "ab\xEF\xBF\xBD"},
      {"\xE2\x80", 0, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.text), c.first_invalid) << c.text;
    EXPECT_EQ(is_valid_utf8(c.text), c.first_invalid == std::string::npos) << c.text;
    EXPECT_EQ(to_valid_utf8(c.text), c.valid) << c.text;
  }
}

// Long ASCII runs are checked a word at a time: a bad byte must be found at
// every offset, and a good sequence must pass, wherever the words fall.
TEST(Utf8Validity, BadByteAtEveryOffset) {
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'a');
    text[at] = '\xFF';
    EXPECT_EQ(first_invalid_utf8(text), at) << "bad byte at " << at;
    text.replace(at, 1, "\xC3\xA9");
    EXPECT_EQ(first_invalid_utf8(text), std::string::npos) << "good pair at " << at;
    const std::string cut = std::string(at, 'a') + "\xC3";
    EXPECT_EQ(first_invalid_utf8(cut), at) << "cut pair at the end, " << at;
  }
}

TEST(AppendUtf8, RoundTripsThroughDecode) {
  for (char32_t c : {U'a', char32_t{0x7FF}, char32_t{0xFFFD}, char32_t{0x10FFFF}}) {
    std::string out;
    append_utf8(out, c);
    const DecodedChar d = decode_utf8(out, 0);
    EXPECT_EQ(d.code_point, c);
    EXPECT_EQ(d.length, out.size());
  }
}

}  // namespace unicode_test
}  // namespace support
