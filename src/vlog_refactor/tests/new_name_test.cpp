#include "vlog_refactor/check/new_name.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/lexer/reserved_words.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_refactor/ports/add.h"
#include "vlog_refactor/rename/rename.h"

namespace vlog_refactor::rename {
namespace new_name_test {

using check::check_new_name;
using scope::Source;

// Every reserved word is refused as a new name, those the lexer reads as
// identifiers too; words that merely resemble one are accepted.
TEST(NewName, EveryReservedWordIsRefused) {
  std::vector<std::string_view> words(vlog_parser::token::keywords().begin(),
                                      vlog_parser::token::keywords().end());
  const auto contextual = vlog_parser::token::contextual_reserved_words();
  words.insert(words.end(), contextual.begin(), contextual.end());
  EXPECT_EQ(words.size(), 248u);
  for (const std::string_view w : words) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(vlog_parser::token::is_reserved_word(w));
    const auto r = check_new_name(w);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), fmt::format("`{}` is a Verilog keyword.", w));
  }
  for (const std::string_view w : {"binder", "Bind", "soft_reset", "new_data", "this_q", "config_i", "c"}) {
    SCOPED_TRACE(w);
    EXPECT_FALSE(vlog_parser::token::is_reserved_word(w));
    EXPECT_TRUE(check_new_name(w).ok());
  }
}

// The name is checked before anything of the project is read: a rename and a
// port addition over sources that hold nothing still answer the name's fault.
TEST(NewName, CheckedBeforeTheProject) {
  const std::vector<Source> none;
  struct Case {
    std::string name;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"within", "`within` is a Verilog keyword."},
      {"wildcard", "`wildcard` is a Verilog keyword."},
      {"3bad", "`3bad` is not a valid Verilog identifier."},
      {"wire", "`wire` is a Verilog keyword."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto renamed = rename(none, "rtl/top.sv", 0, c.name);
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error(), c.sentence);
  }
  for (const std::string word : {"bind", "checker", "soft", "dist", "cross", "config"}) {
    SCOPED_TRACE(word);
    const auto added = ports::add_port(none, ports::module_target::Named{"leaf"}, "input logic " + word);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error(), fmt::format("`{}` is a Verilog keyword.", word));
  }
}

}  // namespace new_name_test
}  // namespace vlog_refactor::rename
