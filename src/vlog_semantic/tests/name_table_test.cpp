// A scope's name table: found by comparing up to sixteen names, through a hash
// table past that; every name keeps the first symbol it was given.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/model.h"

namespace vlog_semantic::model {
namespace name_table_test {

TEST(NameTable, FindsEveryNameAcrossTheSwitchToHashing) {
  std::vector<std::string> names;
  for (int k = 0; k < 1000; ++k) {
    // Short names, names past the short-string size, and names that are
    // prefixes of one another.
    names.push_back(k % 3 == 0 ? "n" + std::to_string(k) : "a_rather_long_signal_name_" + std::to_string(k));
  }
  NameTable table;
  for (std::uint32_t k = 0; k < names.size(); ++k) {
    ASSERT_TRUE(table.insert(names[k], SymbolId{k})) << names[k];
    ASSERT_EQ(table.size(), k + 1);
    // Checked in full around the switch, then now and again.
    if (k > 20 && k % 97 != 0) continue;
    for (std::uint32_t j = 0; j < names.size(); ++j) {
      const std::optional<SymbolId> found = table.find(names[j]);
      if (j <= k) {
        ASSERT_TRUE(found.has_value()) << names[j] << " after " << k + 1 << " names";
        EXPECT_EQ(index(*found), j);
      } else {
        EXPECT_FALSE(found.has_value()) << names[j] << " after " << k + 1 << " names";
      }
    }
  }
}

TEST(NameTable, ANameTakenKeepsItsFirstSymbol) {
  for (const std::size_t before : {0u, 3u, 40u}) {  // compared, and hashed
    NameTable table;
    for (std::uint32_t k = 0; k < before; ++k)
      ASSERT_TRUE(table.insert("x" + std::to_string(k), SymbolId{k}));
    ASSERT_TRUE(table.insert("clk", SymbolId{100}));
    EXPECT_FALSE(table.insert("clk", SymbolId{101})) << before;
    EXPECT_EQ(table.size(), before + 1);
    EXPECT_EQ(index(table.find("clk").value()), 100u);
    EXPECT_FALSE(table.find("cl").has_value());
    EXPECT_FALSE(table.find("clk2").has_value());
    EXPECT_FALSE(table.find("").has_value());
  }
}

TEST(NameTable, AnEscapedNameIsItsPlainSpellingWhereItHasOne) {
  struct Row {
    std::string_view written;
    std::string_view plain;
  };
  for (const Row& r : std::vector<Row>{{"\\data", "data"},
                                       {"data", "data"},
                                       {"\\_x$1", "_x$1"},
                                       {"\\a+b", "\\a+b"},
                                       {"\\1a", "\\1a"},
                                       {"\\module", "\\module"},
                                       {"\\", "\\"}}) {
    EXPECT_EQ(plain_spelling(r.written), r.plain) << r.written;
  }
  for (const std::size_t before : {0u, 40u}) {  // compared, and hashed
    NameTable table;
    for (std::uint32_t k = 0; k < before; ++k)
      ASSERT_TRUE(table.insert("x" + std::to_string(k), SymbolId{k}));
    ASSERT_TRUE(table.insert("\\data", SymbolId{100}));
    EXPECT_FALSE(table.insert("data", SymbolId{101})) << before;
    EXPECT_EQ(index(table.find("data").value()), 100u);
    EXPECT_EQ(index(table.find("\\data").value()), 100u);
    ASSERT_TRUE(table.insert("\\a+b", SymbolId{102}));
    EXPECT_FALSE(table.find("a+b").has_value());
  }
}

}  // namespace name_table_test
}  // namespace vlog_semantic::model
