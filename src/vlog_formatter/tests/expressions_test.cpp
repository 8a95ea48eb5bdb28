// Operator levels and the name joins that expressions and items share.

#include <gtest/gtest.h>

#include <utility>

#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::format {
namespace expressions_test {

// A higher level binds tighter: "*" at 10 holds its operands before "+" at 9. Level 0 means the
// text is no operator of this table, which covers "->", "<->", the part select "+:" and the empty
// string.
TEST(Expressions, BinaryPrecedenceLevels) {
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"||", 1}, {"&&", 2},  {"|", 3},   {"^", 4},   {"^~", 4},  {"~^", 4}, {"&", 5},  {"==", 6},
      {"!=", 6}, {"===", 6}, {"!==", 6}, {"==?", 6}, {"!=?", 6}, {"<", 7},  {">", 7},  {"<=", 7},
      {">=", 7}, {"<<", 8},  {">>", 8},  {"<<<", 8}, {">>>", 8}, {"+", 9},  {"-", 9},  {"*", 10},
      {"/", 10}, {"%", 10},  {"**", 11}, {"->", 0},  {"<->", 0}, {"", 0},   {"+:", 0},
  };
  for (const auto& [op, level] : cases) EXPECT_EQ(Fmt::binary_prec(op), level) << op;
}

TEST(Expressions, JoinedNamesAndPaths) {
  const ast::Name names[] = {{"a", {}}, {"\\b", {}}, {"c", {}}};
  // One name gets no separator, and an empty list gives an empty string.
  EXPECT_EQ(join_names(std::span(names, 1)), "a");
  // An escaped identifier keeps the blank that ends it before the next token.
  EXPECT_EQ(join_names(names), "a, \\b , c");
  EXPECT_EQ(join_names({}), "");
  const ast::ImportPath paths[] = {
      {{"p", {}}, {"x", {}}}, {{"q", {}}, {"*", {}}}, {{"\\r", {}}, {"\\s", {}}}};
  EXPECT_EQ(join_paths(std::span(paths, 2)), "p::x, q::*");
  // The blank after an escaped name comes before the "::" too, since without it the colons would
  // be read as part of the identifier.
  EXPECT_EQ(join_paths(paths), "p::x, q::*, \\r ::\\s ");
}

// Each part that is present brings its own trailing blank, and the C name brings " = ", so the
// prefix can stand directly before what follows.
TEST(Items, DpiImportPrefix) {
  const std::pair<ast::DpiImport, const char*> cases[] = {
      {{"\"DPI-C\"", std::nullopt, std::nullopt}, "import \"DPI-C\" "},
      {{"\"DPI-C\"", "context", std::nullopt}, "import \"DPI-C\" context "},
      {{"\"DPI\"", "pure", ast::Name{"c_f", {}}}, "import \"DPI\" pure c_f = "},
  };
  for (const auto& [dpi, expected] : cases) EXPECT_EQ(dpi_import_prefix(dpi), expected) << expected;
}

}  // namespace expressions_test
}  // namespace vlog_formatter::format
