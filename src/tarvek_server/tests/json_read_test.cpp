/*
 * Checks how parsed JSON is turned into typed C++ values, and the exact error text when it can't
 * be. The first test sends table rows through `run`, which picks the C++ type from a string, and
 * `outcome`, which flattens success or failure into one comparable string. The second reads
 * members of an object, where a value may also be absent.
 */
#include "tarvek_server/transport/json_read.h"

#include <gtest/gtest.h>

namespace tarvek_server::json {
namespace json_read_test {

// Reads `text` as T and renders the outcome: the value's JSON, or "error: ...".
template <typename T>
std::string outcome(const std::string& text) {
  // The input has to be valid JSON, so that an error in the result comes from the typed read and
  // not from parsing.
  auto read = json::read<T>(Json::parse(text));
  if (!read) return "error: " + read.error();
  // Written back from the T, not from the input, so a conversion shows: 2 read as a double comes
  // out as "2.0".
  return Json(*read).dump();
}

struct Case {
  std::string type;
  std::string input;
  std::string expected;
};

std::string run(const Case& c) {
  if (c.type == "bool") return outcome<bool>(c.input);
  if (c.type == "string") return outcome<std::string>(c.input);
  if (c.type == "i32") return outcome<std::int32_t>(c.input);
  if (c.type == "u32") return outcome<std::uint32_t>(c.input);
  if (c.type == "i64") return outcome<std::int64_t>(c.input);
  if (c.type == "u64") return outcome<std::uint64_t>(c.input);
  if (c.type == "f64") return outcome<double>(c.input);
  // Matches no expected text, so a mistyped type name fails its row instead of passing unnoticed.
  return "bad case";
}

TEST(JsonRead, TypedValues) {
  // "invalid type" means the wrong kind of value, "invalid value" an integer outside the range:
  // u32 takes 4294967295 but not 4294967296. A floating point number is refused for u32 even when
  // it is whole, as 1.0 is, while f64 accepts an integer.
  const Case cases[] = {
      {"bool", "true", "true"},
      {"bool", "1", "error: invalid type: integer `1`, expected a boolean"},
      {"bool", "null", "error: invalid type: null, expected a boolean"},
      {"string", R"("a")", R"("a")"},
      {"string", "[1]", "error: invalid type: sequence, expected a string"},
      {"string", "{}", "error: invalid type: map, expected a string"},
      {"u32", "0", "0"},
      {"u32", "4294967295", "4294967295"},
      {"u32", "4294967296", "error: invalid value: integer `4294967296`, expected u32"},
      {"u32", "-1", "error: invalid value: integer `-1`, expected u32"},
      {"u32", "1.5", "error: invalid type: floating point `1.5`, expected u32"},
      {"u32", "1.0", "error: invalid type: floating point `1.0`, expected u32"},
      {"u32", R"("5")", R"(error: invalid type: string "5", expected u32)"},
      {"i32", "-2147483648", "-2147483648"},
      {"i32", "2147483648", "error: invalid value: integer `2147483648`, expected i32"},
      {"i32", "-2147483649", "error: invalid value: integer `-2147483649`, expected i32"},
      {"i64", "9223372036854775807", "9223372036854775807"},
      {"i64", "9223372036854775808", "error: invalid value: integer `9223372036854775808`, expected i64"},
      {"u64", "18446744073709551615", "18446744073709551615"},
      {"u64", "-1", "error: invalid value: integer `-1`, expected u64"},
      {"f64", "2", "2.0"},
      {"f64", "2.5", "2.5"},
      {"f64", "true", "error: invalid type: boolean `true`, expected f64"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.type << " from " << c.input;
}

TEST(JsonRead, MembersTreatNullAsAbsentAndIgnoreUnknown) {
  const Json o = Json::parse(R"({"a": 1, "n": null, "s": "x", "unknown": [1]})");
  // Two layers: the star takes off the read's result, leaving the optional that tells whether the
  // member was there.
  EXPECT_EQ(*optional<std::uint32_t>(o, "a"), std::optional<std::uint32_t>(1));
  EXPECT_EQ(*optional<std::uint32_t>(o, "n"), std::nullopt);
  EXPECT_EQ(*optional<std::uint32_t>(o, "missing"), std::nullopt);
  // Absence is no error for an optional member, but a present value of the wrong type still is.
  EXPECT_EQ(optional<std::uint32_t>(o, "s").error(), R"(invalid type: string "x", expected u32)");
  EXPECT_EQ(required<std::uint32_t>(o, "n").error(), "missing field `n`");
  EXPECT_EQ(required<std::uint32_t>(o, "missing").error(), "missing field `missing`");
  EXPECT_EQ(*required<std::string>(o, "s"), "x");
  // A default Json is null. The second argument serves as the expected name in the message.
  EXPECT_EQ(object(Json(), "struct CancelParams").error(),
            "invalid type: null, expected struct CancelParams");
}

}  // namespace json_read_test
}  // namespace tarvek_server::json
