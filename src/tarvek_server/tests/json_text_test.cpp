/*
 * Exercises the text boundary of JSON: `parse_text` turns a message into a value or an error, and
 * `write_text` turns a value back into text. Parsing repairs lone surrogate escapes but refuses
 * raw bytes that are not UTF-8, while writing replaces such bytes. Nesting depth is tested on both
 * sides of its limit, with `nested` building the inputs.
 */
#include "tarvek_server/transport/json_text.h"

#include <gtest/gtest.h>

namespace tarvek_server::json {
namespace json_text_test {

TEST(JsonText, ParseRepairsOnlyUnpairedSurrogates) {
  struct Case {
    std::string input;
    std::string expected;  // the parsed string's UTF-8
  };
  const Case cases[] = {
      {R"("\ud800")", "\xEF\xBF\xBD"},
      {R"("\udc00")", "\xEF\xBF\xBD"},
      {R"("\uD800x")", "\xEF\xBF\xBDx"},
      {R"("\ud800\u0041")",
       "\xEF\xBF\xBD"
       "A"},
      {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\\ud800")", "\\ud800"},  // an escaped backslash, then plain text
      {R"("\"\ud800")", "\"\xEF\xBF\xBD"},
      {R"("\u00e9")", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_text(c.input);
    ASSERT_TRUE(parsed) << c.input << ": " << parsed.error();
    EXPECT_EQ(parsed->get<std::string>(), c.expected) << c.input;
  }
}

TEST(JsonText, ParseErrorsAreValues) {
  const std::string cases[] = {"", "{", "[1,]", "{\"a\": \"\xFF\"}", "\"\xC0\xAF\"", "nul"};
  for (const std::string& input : cases) EXPECT_FALSE(parse_text(input)) << input;
  // The offset counts from zero: six bytes, {"a":", come before the bad one.
  EXPECT_EQ(parse_text("{\"a\":\"\xFF\"}").error(), "the message is not UTF-8 (byte 6)");
}

// `nested(2, "[", "1", "]")` gives [[1]]. One repetition may open more than one level, as `[{"k":`
// opens two.
std::string nested(std::size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonText, NestingIsBounded) {
  struct Case {
    std::string name;
    std::string input;
    bool accepted;
  };
  // `inner` can add a level of its own: with the limit at 512, 511 objects around {} are exactly
  // at it, and 256 array-object pairs around [] make 513.
  const Case cases[] = {
      {"arrays at the limit", nested(kMaxNesting, "[", "1", "]"), true},
      {"arrays one over", nested(kMaxNesting + 1, "[", "", "]"), false},
      {"objects at the limit", nested(kMaxNesting - 1, R"({"a":)", "{}", "}"), true},
      {"objects one over", nested(kMaxNesting, R"({"a":)", "{}", "}"), false},
      {"mixed one over", nested(kMaxNesting / 2, R"([{"k":)", "[]", "}]"), false},
      {"over the limit inside a message", R"({"id":1,"params":)" + nested(kMaxNesting, "[", "", "]") + "}",
       false},
      {"brackets inside a string do not count", "[\"" + std::string(10 * kMaxNesting, '[') + "\"]", true},
      {"escaped quote does not end the string", nested(kMaxNesting - 1, "[", R"("\"[[[[")", "]"), true},
      // Refused while parsing: neither the parse nor freeing what was built
      // so far may recurse once per level.
      {"far over the limit", nested(100000, "[", "", "]"), false},
      {"far over the limit and unclosed", std::string(100000, '['), false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_text(c.input);
    EXPECT_EQ(bool(parsed), c.accepted) << c.name;
    if (!parsed && !c.accepted) {
      EXPECT_EQ(parsed.error(), "the message nests arrays and objects deeper than 512 levels") << c.name;
    }
    if (parsed && c.accepted) {
      // What was accepted can be copied, compared and written back.
      const Json copy = *parsed;
      EXPECT_EQ(copy, *parsed) << c.name;
      // Byte equality works because the accepted inputs hold no whitespace between tokens.
      EXPECT_EQ(write_text(copy), c.input) << c.name;
    }
  }
}

TEST(JsonText, WriteReplacesInvalidUtf8) {
  // Split for the same reason as above: b is a hex digit and would be read into \xFF.
  EXPECT_EQ(write_text(Json("a\xFF"
                            "b")),
            "\"a\xEF\xBF\xBD"
            "b\"");
  EXPECT_EQ(write_text(Json::parse(R"({"k":[1,null,"\n"]})")), R"({"k":[1,null,"\n"]})");
}

}  // namespace json_text_test
}  // namespace tarvek_server::json
