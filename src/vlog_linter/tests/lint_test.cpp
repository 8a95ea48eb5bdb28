// The lint run: waivers applied, unused-waiver bookkeeping and its fixpoint,
// and the final order of findings.

#include "vlog_linter/lint.h"

#include <gtest/gtest.h>

#include "lint_fixture.h"

namespace vlog_linter {
namespace lint_test {

using testing::check_cases;
using testing::Parsed;
using testing::rules;

// Runs the linter on small texts and compares the dumped findings, so positions, wording and order
// are all pinned. The first tests use registered rules to check how waivers hide findings and are
// themselves reported; the later ones check sorting, at the end with rules that return prepared
// findings whatever the text.
TEST(Lint, WaiverBookkeeping) {
  // A waiver is reported as unused only if its rule is in this list, so the one for
  // `multiply-driven` stays silent. Unknown names are reported under the `tarvek` prefix but not
  // under `verilog_lint`, whereas a malformed waiver is reported under `verilog_lint` too. Offsets
  // count bytes: in the unused row, "module m;\n" and "  wire w; " take 10 each, so the 24-byte
  // comment spans 20..44. A waiver alone on its line covers the next line, which is why
  // `unused-waiver` hides the report below it but is itself reported when a blank line follows.
  check_cases(
      {"no-tabs", "no-trailing-whitespace", "unused-waiver"},
      {
          {"a used waiver is silent", std::nullopt,
           "module m;\n\twire w; // tarvek: waive no-tabs\nendmodule\n", ""},
          {"an unused waiver is reported", std::nullopt,
           "module m;\n  wire w; // tarvek: waive no-tabs\nendmodule\n",
           "2:11 unused-waiver 20..44 unused waiver for `no-tabs`\n"},
          {"a waiver for a rule not in the run stays silent", std::nullopt,
           "module m; // tarvek: waive multiply-driven\n// tarvek: waive enum-name-style\nendmodule\n", ""},
          {"unknown rule under the native prefix", std::nullopt,
           "module m; // tarvek: waive no-such-rule\nendmodule\n",
           "1:11 unused-waiver 10..39 waiver names unknown rule `no-such-rule`\n"},
          {"unknown rule under the foreign prefix", std::nullopt,
           "module m; // verilog_lint: waive no-such-rule\nendmodule\n", ""},
          {"malformed and unmatched waivers", std::nullopt,
           "module m;\n// verilog_lint: waive\n// tarvek: waive-stop no-tabs\nendmodule\n",
           "2:1 unused-waiver 10..32 malformed waiver: expected `// tarvek: waive <rule-name>`\n"
           "3:1 unused-waiver 33..62 `waive-stop no-tabs` has no matching `waive-start`\n"},
          {"a line waiver of unused-waiver hides a report and is used", std::nullopt,
           "module m;\n// tarvek: waive unused-waiver\n// tarvek: waive no-tabs\nwire w;\nendmodule\n", ""},
          {"an unused waiver of unused-waiver is reported", std::nullopt,
           "module m;\n// tarvek: waive unused-waiver\n\nendmodule\n",
           "2:1 unused-waiver 10..40 unused waiver for `unused-waiver`\n"},
          {"a waiver of unused-waiver after code covers its own report", std::nullopt,
           "module m; // tarvek: waive unused-waiver\nendmodule\n", ""},
          {"a chain of unused-waiver waivers settles", std::nullopt,
           "module m;\n// tarvek: waive-start unused-waiver\n// tarvek: waive-start unused-waiver\n"
           "// tarvek: waive no-tabs\n// tarvek: waive-stop unused-waiver\nendmodule\n",
           ""},
          {"an open span reaches the end", std::nullopt,
           "// tarvek: waive-start no-tabs\nmodule m;\n\twire a;\n\n\n\twire b;\nendmodule\n", ""},
      });
}

TEST(Lint, WithoutUnusedWaiverNoWaiverFindingsButWaiversStillWork) {
  const Parsed p(
      "module m;\n"
      "\twire a; // tarvek: waive no-tabs\n"
      "  wire b; // tarvek: waive no-tabs\n"
      "// tarvek: waive-stop x\n"
      "// tarvek: waive nothing-like-this\n"
      "\twire c;\n"
      "endmodule\n");
  EXPECT_EQ(p.dump(p.lint(rules({"no-tabs"}))),
            "6:1 no-tabs 138..139 tab character; indent with spaces\n"
            "  fix safe\n"
            "  edit 138..139 \"  \"\n");
}

TEST(Lint, EmptyRuleListFindsNothing) {
  // Holds both a tab and a waiver with an unknown name, so an empty result shows that the run
  // reports neither by itself.
  const Parsed p("module m;\n\twire a; // tarvek: waive no-such-rule\nendmodule\n");
  EXPECT_TRUE(p.lint(registry::RuleList{}).empty());
}

TEST(Lint, OrderIsStartEndThenRuleIdWhateverTheRuleOrder) {
  const std::string source = "module Top;\nendmodule\n";
  const std::string expected =
      "1:8 module-filename 7..10 module `Top` does not match file name `b.sv`\n"
      "1:8 module-name-style 7..10 module `Top` is not lower_snake_case\n";
  // Both findings cover 7..10, so only the id can order them: "module-f" sorts before "module-n"
  // whichever rule runs first.
  for (const auto& order :
       {rules({"module-name-style", "module-filename"}), rules({"module-filename", "module-name-style"})}) {
    const Parsed p(source);
    EXPECT_EQ(p.dump(p.lint(order, "b.sv")), expected);
  }
}

TEST(Lint, RuleIdTiebreakIsBytewiseShorterFirst) {
  // Two findings with the same range: "parameter-name-style" sorts after
  // "explicit-parameter-storage-type" by its first byte.
  const Parsed p("module m; parameter w = 1; endmodule\n");
  // The ids are passed in the opposite of the expected order. The longer one comes first because
  // 'e' is less than 'p'; length matters only when one id is a prefix of the other.
  EXPECT_EQ(p.dump(p.lint(rules({"parameter-name-style", "explicit-parameter-storage-type"}))),
            "1:21 explicit-parameter-storage-type 20..21 `parameter` has no storage type: `w`\n"
            "1:21 parameter-name-style 20..21 `parameter` `w` is neither CamelCase nor ALL_CAPS\n");
}

// A rule that reports fixed findings, to pin down the final order.
class Fixed final : public registry::Rule {
 public:
  Fixed(std::string_view id, std::vector<violation::Violation> found) : id_(id), found_(std::move(found)) {}
  std::string_view name() const override { return id_; }
  std::string_view summary() const override { return ""; }
  std::string_view doc() const override { return ""; }
  // Ignores the context and returns a copy, so the stored findings survive repeated runs.
  std::vector<violation::Violation> check(context::LintContext&) const override { return found_; }

 private:
  // A view, so the id's characters must outlive the rule; the tests pass string literals.
  std::string_view id_;
  std::vector<violation::Violation> found_;
};

TEST(Lint, FinalOrderWithSyntheticRules) {
  // Each message is a single digit, so joining the messages spells out the final order.
  auto at = [](std::string_view rule, std::string message, std::uint32_t start, std::uint32_t end) {
    return violation::Violation{std::move(message), std::nullopt, rule, {start, end}};
  };
  registry::RuleList list;
  // These two findings have equal keys, so "1" stays ahead of "2" only if the sort preserves their
  // order.
  list.push_back(std::make_unique<Fixed>("ab", std::vector{at("ab", "1", 5, 6), at("ab", "2", 5, 6)}));
  list.push_back(std::make_unique<Fixed>("a", std::vector{at("a", "3", 5, 6), at("a", "4", 0, 9)}));
  list.push_back(std::make_unique<Fixed>("B", std::vector{at("B", "5", 5, 6), at("B", "6", 5, 5)}));
  // This byte sorts last only when compared as unsigned; as a negative signed char it would come
  // before "B".
  list.push_back(std::make_unique<Fixed>("\xc3", std::vector{at("\xc3", "7", 5, 6)}));
  const Parsed p("module m;\nendmodule\n");
  std::string order;
  // "4" leads because it starts at 0, then "6" because 5..5 ends before 5..6. The remaining five
  // share 5..6 and are ordered by id: "5" from "B", "3" from "a", "1" and "2" from "ab", then "7".
  for (const auto& v : p.lint(list)) order += v.message;
  // start, then end, then id bytes: "B" < "a" < "ab" < "\xc3"; equal keys keep rule order.
  EXPECT_EQ(order, "4653127");
}

}  // namespace lint_test
}  // namespace vlog_linter
