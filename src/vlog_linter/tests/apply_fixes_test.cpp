// Applying many findings' fixes at once: order, overlap and invalid edits.

#include "vlog_linter/apply_fixes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlog_linter::violation {
namespace apply_fixes_test {

// Drives `apply_fixes` through a table of rows, each giving a text, its findings, the text
// expected back and the number of fixes expected to be counted. Flat edits become findings through
// `finding`, and the loop compares text and count, so a skipped fix must leave no partial edit
// behind.
struct E {
  std::uint32_t start;
  std::uint32_t end;
  std::string text;
};

// Message, rule and range are the same in every finding, so rows differ only in edits,
// applicability and list position. Edits keep the order given, which the sorting row relies on.
Violation finding(std::vector<E> edits, Applicability applicability = Applicability::Safe) {
  Fix fix;
  fix.applicability = applicability;
  for (auto& e : edits) fix.edits.push_back({{e.start, e.end}, std::move(e.text)});
  return Violation{"m", std::move(fix), "r", {0, 0}};
}

struct Case {
  std::string name;
  std::string text;
  std::vector<Violation> findings;
  std::string expected;
  // Counts whole fixes, not edits: the row giving "AbcdEf" applies two edits and expects 1.
  std::size_t fixes;
};

TEST(ApplyFixes, GroupsAreAppliedWholeOrSkippedWhole) {
  const std::string u = "a\xC3\xA9z";  // "aéz": byte 2 is inside the é
  // In the "earlier start wins" row, Q at 1..3 starts before X at 2..4, so "abcdef" becomes
  // "aQdef"; Y at 5..6 is lost with X although it overlaps nothing.
  const std::vector<Case> cases = {
      {"nothing", "abc", {}, "abc", 0},
      {"edits of one fix sorted before applying",
       "abcdef",
       {finding({{4, 5, "E"}, {0, 1, "A"}})},
       "AbcdEf",
       1},
      {"earlier start wins, the overlapping fix is skipped whole",
       "abcdef",
       {finding({{2, 4, "X"}, {5, 6, "Y"}}), finding({{1, 3, "Q"}})},
       "aQdef",
       1},
      {"a tie keeps the earlier finding", "abc", {finding({{0, 1, "1"}}), finding({{0, 1, "2"}})}, "1bc", 1},
      {"unsafe fixes are never applied", "abc", {finding({{0, 1, "X"}}, Applicability::Unsafe)}, "abc", 0},
      {"a fix whose own edits overlap is dropped", "abcd", {finding({{0, 2, "X"}, {1, 3, "Y"}})}, "abcd", 0},
      {"an edit past the text skips its whole group",
       "abc",
       {finding({{0, 1, "X"}, {2, 9, "Y"}}), finding({{1, 2, "B"}})},
       "aBc",
       1},
      {"an edit starting inside a character skips its whole group",
       u,
       {finding({{0, 1, "A"}, {2, 3, "-"}})},
       u,
       0},
      {"an edit ending inside a character skips its whole group", u, {finding({{1, 2, "e"}})}, u, 0},
      {"deletions and insertions at the end",
       "ab  \n",
       {finding({{2, 4, ""}}), finding({{5, 5, "x"}})},
       "ab\nx",
       2},
  };
  for (const Case& c : cases) {
    const Applied applied = apply_fixes(c.text, c.findings);
    EXPECT_EQ(applied.text, c.expected) << c.name;
    EXPECT_EQ(applied.fixes, c.fixes) << c.name;
  }
}

}  // namespace apply_fixes_test
}  // namespace vlog_linter::violation
