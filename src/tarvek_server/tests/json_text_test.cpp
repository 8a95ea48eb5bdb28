#include "tarvek_server/json_text.h"

#include <gtest/gtest.h>

namespace tarvek_server::json {
namespace {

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
  EXPECT_EQ(parse_text("{\"a\":\"\xFF\"}").error(), "the message is not UTF-8 (byte 6)");
}

TEST(JsonText, WriteReplacesInvalidUtf8) {
  EXPECT_EQ(write_text(Json("a\xFF"
                            "b")),
            "\"a\xEF\xBF\xBD"
            "b\"");
  EXPECT_EQ(write_text(Json::parse(R"({"k":[1,null,"\n"]})")), R"({"k":[1,null,"\n"]})");
}

}  // namespace
}  // namespace tarvek_server::json
