/*
 * Checks that a Result gives back the value or the error it was built from.
 */
#include "support/result.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace result_test {

Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return fail(std::string("not a digit"));
  return c - '0';
}

TEST(Result, HoldsEitherTheValueOrTheError) {
  const auto good = parse_digit('7');
  // ASSERT stops the test here, since reading the value of a failed Result trips its assertion.
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  const auto bad = parse_digit('x');
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "not a digit");
}

}  // namespace result_test
}  // namespace support
