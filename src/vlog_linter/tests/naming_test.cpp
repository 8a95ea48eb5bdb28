// Name and file-name helpers of the naming rules.

#include "vlog_linter/naming.h"

#include <gtest/gtest.h>

#include "vlog_linter/file_name.h"

namespace vlog_linter {
namespace naming_test {

// Pins the string helpers behind the naming rules: the lower_snake_case test, and the steps that
// take a path to its last component and then to stem and extension. A name must start with a
// lower-case letter, after which digits and repeated or trailing underscores are fine.
TEST(Naming, IsLowerSnakeCase) {
  const std::pair<std::string_view, bool> rows[] = {
      {"fifo_2x", true}, {"a__b_", true}, {"a", true},       {"Fifo", false},  {"_fifo", false},
      {"2fifo", false},  {"", false},     {"fifo-x", false}, {"fi$fo", false}, {"caf\xc3\xa9", false},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(naming::is_lower_snake_case(name), expected) << name;
}

TEST(FileName, Parts) {
  struct Row {
    std::string_view path;
    std::optional<std::string_view> last;
  };
  // A trailing slash or `.` is dropped, so `a/./` gives `a`, but a path ending in `..` has no last
  // component.
  const Row rows[] = {
      {"fifo.sv", "fifo.sv"}, {"/a/b/fifo.sv", "fifo.sv"}, {"a/b/", "b"},          {"a/./", "a"},
      {"", std::nullopt},     {"/", std::nullopt},         {"a/..", std::nullopt}, {".", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(file_name::last_component(row.path), row.last) << row.path;

  struct Split {
    std::string_view name;
    std::string_view stem;
    std::optional<std::string_view> ext;
  };
  // The last dot splits, unless it is the first character. `a.` has an empty extension, which
  // differs from none.
  const Split splits[] = {
      {"fifo.sv", "fifo", "sv"},    {"a.b.sv", "a.b", "sv"}, {"fifo", "fifo", std::nullopt},
      {".sv", ".sv", std::nullopt}, {".a.sv", ".a", "sv"},   {"a.", "a", ""},
  };
  for (const auto& s : splits) {
    EXPECT_EQ(file_name::stem(s.name), s.stem) << s.name;
    EXPECT_EQ(file_name::extension(s.name), s.ext) << s.name;
  }
}

}  // namespace naming_test
}  // namespace vlog_linter
