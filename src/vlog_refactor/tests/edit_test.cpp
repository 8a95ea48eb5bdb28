/*
 * Checks the two halves of moving text by edits: apply, which builds the new text, and
 * check::Shifts, which says where a range of the old text lies afterwards. Ranges are byte
 * offsets, start included and end excluded. An edit list runs from left to right without overlap,
 * and apply answers nothing for a list that breaks this. Shifts is made from the sources and the
 * edit groups, then asked by path for a moved range or a name.
 */
#include "vlog_refactor/edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vlog_refactor/check/shifts.h"

namespace vlog_refactor {
namespace edit_test {

TEST(Apply, EditsInOrderOrRefusal) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<TextEdit> edits;
    std::optional<std::string> expected;
  };
  // Touching edits are fine: [0,1) then an insertion at 1 gives "xybc". The two-byte character at
  // 1 can be replaced as [1,3) but not cut at 2.
  const std::vector<Case> cases = {
      {"no edits", "abc", {}, "abc"},
      {"insert at 0", "abc", {{{0, 0}, "x"}}, "xabc"},
      {"insert at end", "abc", {{{3, 3}, "x"}}, "abcx"},
      {"replace and delete", "a bb c", {{{0, 1}, "xy"}, {{2, 4}, ""}}, "xy  c"},
      {"insert at previous end", "abc", {{{0, 1}, "x"}, {{1, 1}, "y"}}, "xybc"},
      {"end past text", "abc", {{{1, 4}, "x"}}, std::nullopt},
      {"overlap", "abcdef", {{{0, 3}, "x"}, {{2, 4}, "y"}}, std::nullopt},
      {"out of order", "abcdef", {{{4, 5}, "x"}, {{0, 1}, "y"}}, std::nullopt},
      {"start after end", "abc", {{{2, 1}, "x"}}, std::nullopt},
      {"inside a character", "a\xC3\xA9z", {{{2, 3}, "e"}}, std::nullopt},
      {"around a character", "a\xC3\xA9z", {{{1, 3}, "e"}}, "aez"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vlog_refactor::apply(c.text, c.edits), c.expected);
  }
}

TEST(Shifts, MapAndName) {
  const std::vector<check::FileText> sources = {{"a.sv", "0123456789"}, {"b.sv", "xyz"}};
  // a.sv: [2,4) grows to 5 bytes, an insertion of 2 at 6, [8,9) deleted.
  const std::vector<EditGroup> groups = {{0, {{{2, 4}, "AAAAA"}, {{6, 6}, "II"}, {{8, 9}, ""}}},
                                         {7, {{{0, 1}, "q"}}}};
  // Group 7 names no source, so b.sv stays unmoved.
  const check::Shifts s = check::Shifts::make(sources, groups, "fresh");
  struct Case {
    const char* name;
    std::string path;
    TextRange in;
    TextRange out;
    std::string named;
  };
  // Growth adds up from the left: +3, +2, then -1, so [9,10) lands at [13,14). The new name comes
  // back just for a range equal to an edit's; [3,5) starts inside one and stays put.
  const std::vector<Case> cases = {
      {"before every edit", "a.sv", {0, 2}, {0, 2}, "old"},
      {"exactly the edit", "a.sv", {2, 4}, {2, 7}, "fresh"},
      {"starts inside an edit", "a.sv", {3, 5}, {3, 5}, "old"},
      {"starts at an edit's end", "a.sv", {4, 5}, {7, 8}, "old"},
      {"starts at an insertion", "a.sv", {6, 7}, {11, 12}, "old"},
      {"after a deletion", "a.sv", {9, 10}, {13, 14}, "old"},
      {"exactly the deletion", "a.sv", {8, 9}, {13, 13}, "fresh"},
      {"file without edits", "b.sv", {0, 1}, {0, 1}, "old"},
      {"unknown path", "c.sv", {2, 4}, {2, 4}, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.map(c.path, c.in), c.out);
    EXPECT_EQ(s.name(c.path, c.in, "old"), c.named);
  }
}

TEST(Shifts, DeletionsNeverMoveBelowZero) {
  const std::vector<check::FileText> sources = {{"a.sv", "abcdef"}};
  const std::vector<EditGroup> groups = {{0, {{{0, 4}, ""}}}};
  const check::Shifts s = check::Shifts::make(sources, groups, "");
  // Four deleted bytes pull [4,6) back to exactly [0,2).
  EXPECT_EQ(s.map("a.sv", {4, 6}), (TextRange{0, 2}));
}

TEST(Shifts, LaterGroupOfAPathReplacesEarlier) {
  const std::vector<check::FileText> sources = {{"a.sv", "abcdef"}};
  const std::vector<EditGroup> groups = {{0, {{{0, 1}, "xxx"}}}, {0, {{{0, 1}, ""}}}};
  const check::Shifts s = check::Shifts::make(sources, groups, "");
  // Only the second group's -1 counts; adding both groups would give [3,4).
  EXPECT_EQ(s.map("a.sv", {2, 3}), (TextRange{1, 2}));
}

}  // namespace edit_test
}  // namespace vlog_refactor
