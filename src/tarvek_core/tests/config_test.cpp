/*
 * Checks the parser of `tarvek.toml` by tables of input and exact outcome. Whole texts go through
 * `parse`, which gives either a `FileConfig` or one error that starts with its line number. Single
 * values go through `parse_string` and `parse_array`, whose errors carry no line number. The error
 * texts are compared in full, so rewording a message means changing these tables too.
 */
#include "tarvek_core/config.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvek_core::config {
namespace config_test {

using Strings = std::vector<std::string>;

// The expected fields stand in the order line length, indent, exclude, file list, with `{}` for a
// key the text does not set. An empty array or string that is set is written out as `Strings{}` or
// `""`.
TEST(ConfigParse, AcceptsTheSubset) {
  struct Case {
    std::string text;
    FileConfig expected;
  };
  // The numeric cases include both ends of each range, 40 and 400 for the line length and 1 and 8
  // for the indent. Others show that leading zeros are accepted, that a byte order mark and
  // carriage returns are ignored, and that a `#` inside quotes starts no comment.
  const Case cases[] = {
      {"", {}},
      {"# only comments\n\n   \n\t# more\n", {}},
      {"line-length = 100  # wide", {100, {}, {}, {}}},
      {"line-length=40\nindent=1", {40, 1, {}, {}}},
      {"line-length = 400\nindent = 8\n", {400, 8, {}, {}}},
      {"indent = 0004", {{}, 4, {}, {}}},
      {"\xEF\xBB\xBFindent = 2\r\nline-length = 80\r\n", {80, 2, {}, {}}},
      {"indent = 2\r", {{}, 2, {}, {}}},  // last line without a line feed
      {"exclude = [ \"build\", \"gen\", ]", {{}, {}, Strings{"build", "gen"}, {}}},
      {"exclude = []", {{}, {}, Strings{}, {}}},
      {"exclude = [\"\"]", {{}, {}, Strings{""}, {}}},
      {"exclude = [\"a#b\"] # c", {{}, {}, Strings{"a#b"}, {}}},
      {"filelist = \"lists/all.f\"", {{}, {}, {}, "lists/all.f"}},
      {"filelist = \"\"", {{}, {}, {}, ""}},
      {"\xC2\xA0 indent = 3 \xE3\x80\x80", {{}, 3, {}, {}}},  // Unicode white space trimmed
  };
  for (const Case& c : cases) {
    const auto got = parse(c.text);
    // Must stop the test on failure, as the next line reads the value. The streamed `error()` is
    // evaluated only when the assertion fails.
    ASSERT_TRUE(got.ok()) << c.text << " -> " << got.error();
    EXPECT_EQ(got.value(), c.expected) << c.text;
  }
}

TEST(ConfigParse, ReportsTheFirstErrorWithItsLine) {
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"[tool]", "1: tables (`[section]`) are unsupported in tarvek.toml"},
      {"\n  [x] = 1", "2: tables (`[section]`) are unsupported in tarvek.toml"},
      {"indent 2", "1: expected `key = value`, found `indent 2`"},
      {"indent =", "1: `indent` has no value"},
      {"indent = # none", "1: `indent` has no value"},
      {"= 3", "1: unknown key `` (known keys: line-length, indent, exclude, filelist)"},
      {"Indent = 2", "1: unknown key `Indent` (known keys: line-length, indent, exclude, filelist)"},
      {"name = \"x # y\"", "1: unknown key `name` (known keys: line-length, indent, exclude, filelist)"},
      {"indent = 2\n\n# c\nindent = 2", "4: duplicate key `indent`"},
      {"exclude = []\nexclude = [\"a\"]", "2: duplicate key `exclude`"},
      {"filelist = \"a\"\r\nfilelist = \"a\"", "2: duplicate key `filelist`"},
      {"line-length = \"100\"", "1: `line-length` expects an integer, found `\"100\"`"},
      {"line-length = +100", "1: `line-length` expects an integer, found `+100`"},
      {"line-length = -1", "1: `line-length` expects an integer, found `-1`"},
      {"line-length = 1_000", "1: `line-length` expects an integer, found `1_000`"},
      {"line-length = 100.0", "1: `line-length` expects an integer, found `100.0`"},
      {"indent = 18446744073709551616", "1: `indent` expects an integer, found `18446744073709551616`"},
      {"indent = 18446744073709551615", "1: `indent` must be between 1 and 8, found 18446744073709551615"},
      {"indent = 9", "1: `indent` must be between 1 and 8, found 9"},
      {"indent = 0", "1: `indent` must be between 1 and 8, found 0"},
      {"line-length = 39", "1: `line-length` must be between 40 and 400, found 39"},
      {"line-length = 401", "1: `line-length` must be between 40 and 400, found 401"},
      {"exclude = [", "1: multi-line arrays are unsupported in tarvek.toml; write `[ \"a\", \"b\" ]`"},
      {"exclude = \"build\"",
       "1: multi-line arrays are unsupported in tarvek.toml; write `[ \"a\", \"b\" ]`"},
      {"exclude = [\"a,b\"]", "1: expected a quoted string, found `\"a`"},
      {"filelist = all.f", "1: expected a quoted string, found `all.f`"},
      {"filelist = \"a\\b\"", "1: quotes and escapes inside strings are unsupported in tarvek.toml"},
      {"indent = 2\nindent = x", "2: duplicate key `indent`"},
  };
  for (const Case& c : cases) {
    const auto got = parse(c.text);
    // Guards the read of `error()` below, which is meant only for a failed result.
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error(), c.error) << c.text;
  }
}

// Tests the value parsers directly, without a key or a line. Spaces inside the quotes are kept,
// and a lone quote is refused because it cannot both open and close a string.
TEST(ConfigParse, StringsAndArrays) {
  struct StringCase {
    std::string value;
    bool ok;
    // The parsed text when `ok` is true, the error message when it is false.
    std::string out;
  };
  const StringCase strings[] = {
      {"\"abc\"", true, "abc"},
      {"\"\"", true, ""},
      {"\" a b \"", true, " a b "},
      {"\"", false, "expected a quoted string, found `\"`"},
      {"'a'", false, "expected a quoted string, found `'a'`"},
      {"\"a\"b\"", false, "quotes and escapes inside strings are unsupported in tarvek.toml"},
  };
  for (const StringCase& c : strings) {
    const auto got = parse_string(c.value);
    ASSERT_EQ(got.ok(), c.ok) << c.value;
    EXPECT_EQ(got.ok() ? got.value() : got.error(), c.out) << c.value;
  }
  struct ArrayCase {
    std::string value;
    bool ok;
    Strings out;
    std::string error;
  };
  // Expected for both `[` and `]` alone: a value lacking either bracket is taken for part of an
  // array spread over lines.
  const std::string multi = "multi-line arrays are unsupported in tarvek.toml; write `[ \"a\", \"b\" ]`";
  // One comma may follow the last element, but an empty element anywhere else is an error:
  // `["a",]` gives one string, while `[,]` and `["a",,]` fail with nothing between the backquotes.
  const ArrayCase arrays[] = {
      {"[]", true, {}, ""},
      {"[ ]", true, {}, ""},
      {"[\"a\",]", true, {"a"}, ""},
      {"[\"a\" , \"b\"]", true, {"a", "b"}, ""},
      {"[", false, {}, multi},
      {"]", false, {}, multi},
      {"[,]", false, {}, "expected a quoted string, found ``"},
      {"[\"a\",,]", false, {}, "expected a quoted string, found ``"},
      {"[\"a\", 1]", false, {}, "expected a quoted string, found `1`"},
  };
  for (const ArrayCase& c : arrays) {
    const auto got = parse_array(c.value);
    ASSERT_EQ(got.ok(), c.ok) << c.value;
    // Only one of `out` and `error` has a meaning in each case, so the branch picks the one to
    // compare.
    if (c.ok) {
      EXPECT_EQ(got.value(), c.out) << c.value;
    } else {
      EXPECT_EQ(got.error(), c.error) << c.value;
    }
  }
}

}  // namespace config_test
}  // namespace tarvek_core::config
