// The registry: its order, the default set, exact look-up by id, and the
// fixed data every rule carries.

#include "vlog_linter/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlog_linter::registry {
namespace registry_test {

// Checks the rule registry as other code sees it: the full list, the default subset, look-up by
// id, and the fixed data of each rule. This helper turns a rule list into its ids in list order,
// so comparing the result with an expected vector catches a wrong order, a missing rule and a
// duplicate alike. The id lists and the data table repeat each other on purpose of checking, so
// adding a rule or changing its default means editing more than one test.
std::vector<std::string> names(const RuleList& rules) {
  std::vector<std::string> out;
  for (const auto& rule : rules) out.emplace_back(rule->name());
  return out;
}

TEST(Registry, AllRulesInIdOrder) {
  // The ids are in alphabetical order, and a new rule has to be placed accordingly, not appended.
  const std::vector<std::string> expected = {"always-comb-blocking",
                                             "always-ff-non-blocking",
                                             "case-missing-default",
                                             "enum-name-style",
                                             "explicit-parameter-storage-type",
                                             "module-filename",
                                             "module-name-style",
                                             "multiply-driven",
                                             "no-tabs",
                                             "no-trailing-whitespace",
                                             "parameter-name-style",
                                             "struct-union-name-style",
                                             "undriven-net",
                                             "unused-signal",
                                             "unused-waiver",
                                             "wire-reg-mixup"};
  EXPECT_EQ(names(all_rules()), expected);
}

// The subset keeps the order of the full list. It leaves out module-name-style, multiply-driven,
// undriven-net and unused-signal, so 16 rules become 12. The `on` column of the data table below
// must agree with this list.
TEST(Registry, DefaultRulesAreTheTwelveMarkedOn) {
  const std::vector<std::string> expected = {"always-comb-blocking",
                                             "always-ff-non-blocking",
                                             "case-missing-default",
                                             "enum-name-style",
                                             "explicit-parameter-storage-type",
                                             "module-filename",
                                             "no-tabs",
                                             "no-trailing-whitespace",
                                             "parameter-name-style",
                                             "struct-union-name-style",
                                             "unused-waiver",
                                             "wire-reg-mixup"};
  EXPECT_EQ(names(default_rules()), expected);
}

TEST(Registry, RuleByNameMatchesExactly) {
  struct Row {
    std::string name;
    bool found;
  };
  // The near misses show that the id is not normalised in any way: another case, an underscore for
  // the hyphen, a trailing space or newline, and a mere prefix all find nothing.
  const Row rows[] = {
      {"no-tabs", true},           {"multiply-driven", true}, {"unused-waiver", true}, {"No-Tabs", false},
      {"no_tabs", false},          {"no-tabs ", false},       {"no-tab", false},       {"", false},
      {"wire-reg-mixup\n", false},
  };
  for (const auto& row : rows) {
    const auto rule = rule_by_name(row.name);
    // An unknown id yields a null pointer, not an error. The assertion ends the test at the first
    // mismatch, and the quotes in its message make a trailing space visible.
    ASSERT_EQ(rule != nullptr, row.found) << '"' << row.name << '"';
    if (rule) {
      // Guards against a look-up that returns some other rule than the one asked for.
      EXPECT_EQ(rule->name(), row.name);
    }
  }
}

TEST(Registry, SummariesDefaultsAndFixes) {
  struct Row {
    std::string id;
    std::string summary;
    bool on;
    bool fixes;
  };
  const Row rows[] = {
      {"always-comb-blocking", "assign with `=` inside always_comb", true, false},
      {"always-ff-non-blocking", "assign with `<=` inside always_ff", true, false},
      {"case-missing-default", "give every case statement a default branch", true, false},
      {"enum-name-style", "name enum typedefs in lower_snake_case ending in _e or _t", true, false},
      {"explicit-parameter-storage-type", "declare a storage type on every parameter", true, false},
      {"module-filename", "name a one-module file after its module", true, false},
      {"module-name-style", "name modules in lower_snake_case", false, false},
      {"multiply-driven", "give a variable exactly one driver", false, false},
      {"no-tabs", "use spaces, not tabs", true, true},
      {"no-trailing-whitespace", "no whitespace at the end of a line", true, true},
      {"parameter-name-style", "name parameters in CamelCase or ALL_CAPS", true, false},
      {"struct-union-name-style", "name struct and union typedefs in lower_snake_case ending in _t", true,
       false},
      {"undriven-net", "drive a signal that something reads", false, false},
      {"unused-signal", "delete a signal nothing uses", false, false},
      {"unused-waiver", "remove waivers that no longer suppress anything", true, false},
      {"wire-reg-mixup", "use `logic` instead of `reg` in SystemVerilog files", true, false},
  };
  // Without this check a newly registered rule with no row would go unnoticed, because the loop
  // visits the rows and not the registry.
  ASSERT_EQ(std::size(rows), all_rules().size());
  for (const auto& row : rows) {
    const auto rule = rule_by_name(row.id);
    // Has to be an assertion that stops the test, since the lines below use the pointer.
    ASSERT_NE(rule, nullptr) << row.id;
    EXPECT_EQ(rule->summary(), row.summary) << row.id;
    EXPECT_EQ(rule->default_on(), row.on) << row.id;
    // A rule without a fix returns an empty optional, and one with a fix returns how it may be
    // applied. Only no-tabs and no-trailing-whitespace have one here, both marked Safe.
    EXPECT_EQ(rule->fix(), row.fixes ? std::optional(violation::Applicability::Safe) : std::nullopt)
        << row.id;
    // Only the length of the documentation is checked, so its text can be reworded freely as long
    // as it stays above 150 bytes.
    EXPECT_GT(rule->doc().size(), 150u) << row.id;
  }
}

}  // namespace registry_test
}  // namespace vlog_linter::registry
