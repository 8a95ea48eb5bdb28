/*
 * Checks the streaming JSON writer against the library's own output: values are fed in call by
 * call, `finish` yields the text, and that text is compared with `write_text` or a literal.
 */
#include "tarvek_server/transport/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tarvek_server/transport/json_text.h"

namespace tarvek_server::json {
namespace json_writer_test {

// Every string goes out as write_text writes it, byte for byte: escapes,
// control characters, UTF-8 kept, broken UTF-8 replaced.
TEST(JsonWriter, StringsAsTheLibraryWritesThem) {
  // The string with an embedded zero passes its length, 9, because construction from a plain char
  // pointer would stop at the zero.
  const std::string cases[] = {
      "",
      "plain_name",
      "\\escaped.id ",
      "quote\"inside",
      "tab\tnew\nline\rcr",
      std::string("nul\0one\x01\x1f", 9),
      "\x7f del",
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
      "bad\xff byte",
      "cut \xe2\x82",
      "\xc0\xaf overlong",
      "\xed\xa0\x80 surrogate",
  };
  for (const std::string& s : cases) {
    Writer w;
    w.string(s);
    EXPECT_EQ(std::move(w).finish().text, write_text(Json(s))) << s;
  }
}

TEST(JsonWriter, NestedValuesMatchTheirJsonValue) {
  Writer w;
  w.begin_array();
  w.begin_object();
  w.key("name");
  w.string("m");
  w.key("kind");
  w.number(5);
  w.key("children");
  w.begin_array();
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  // The smallest int64 has no positive counterpart in its type, so a writer can't simply negate it
  // and print the digits.
  w.number(std::numeric_limits<std::int64_t>::min());
  w.end_array();
  w.end_object();
  w.number(-1);
  w.begin_object();
  w.key("a b");
  w.number(0);
  w.end_object();
  w.end_array();
  const std::string text = std::move(w).finish().text;
  EXPECT_EQ(text, R"([{"name":"m","kind":5,"children":[{},[],-9223372036854775808]},-1,{"a b":0}])");
  auto parsed = parse_text(text);
  ASSERT_TRUE(parsed.ok());
  // The writer keeps the order of the `key` calls, whereas a parsed value writes its keys sorted,
  // so the two expected texts differ only in order.
  EXPECT_EQ(write_text(*parsed),
            R"([{"children":[{},[],-9223372036854775808],"kind":5,"name":"m"},-1,{"a b":0}])");
}

}  // namespace json_writer_test
}  // namespace tarvek_server::json
