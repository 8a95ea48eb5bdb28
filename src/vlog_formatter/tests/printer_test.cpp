/*
 * Checks the printer by building small documents with `B` and comparing the exact text printed for
 * a given width and indent. The large table covers when a group stays on one line, how each kind
 * of text moves the column and which blanks are removed. The other tests cover the hard-line
 * query, very deep nesting, and the `join` and `dump` helpers. Documents are used only while the
 * builder that made them is alive.
 */
#include "vlog_formatter/internal/printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doc_builders.h"

namespace vlog_formatter {
namespace printer_test {

using testing::B;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One row of the table. `build` is a function and not a finished document, so that each row can be
// built with a fresh builder inside the loop.
struct PrintCase {
  const char* name;
  std::function<const doc::Doc*(B&)> build;
  std::uint32_t width;
  std::uint32_t indent;
  std::string expected;
};

TEST(Printer, PrintsTable) {
  const std::string e50 = repeat("\xC3\xA9", 50);
  const std::string e49 = repeat("\xC3\xA9", 49);
  const PrintCase cases[] = {
      {"empty root", [](B& b) { return b.cat({}); }, 80, 2, "\n"},
      {"final newline once",
       [](B& b) {
         // The hard and blank lines at the end collapse into the single line feed that closes the
         // output.
         return b.cat({b.t("a"), b.hard(), b.blank(), b.hard()});
       },
       80, 2, "a\n"},
      {"trailing space removed, tab kept",
       [](B& b) {
         return b.cat({b.t("a "), b.hard(), b.t("b\t"), b.hard(), b.t("c")});
       },
       80, 2, "a\nb\t\nc\n"},
      {"blank line trims and keeps one empty line",
       [](B& b) {
         return b.cat({b.t("a "), b.blank(), b.t("b")});
       },
       80, 2, "a\n\nb\n"},
      {"exact fit stays flat",
       [](B& b) {
         // 4 + 1 + 4 = 9 columns at width 9: the limit is inclusive.
         return b.group({b.t("aaaa"), b.line(), b.t("bbbb")});
       },
       9, 2, "aaaa bbbb\n"},
      {"one over breaks",
       [](B& b) {
         return b.group({b.t("aaaa"), b.line(), b.t("bbbb")});
       },
       8, 2, "aaaa\nbbbb\n"},
      {"text after the group overflows",
       [](B& b) {
         // What follows a group up to the next possible break counts too: "ab cd" is 5, "efgh"
         // adds 4, and 9 exceeds 8.
         return b.cat({b.group({b.t("ab"), b.line(), b.t("cd")}), b.t("efgh")});
       },
       8, 2, "ab\ncdefgh\n"},
      {"text after the group fits",
       [](B& b) {
         return b.cat({b.group({b.t("ab"), b.line(), b.t("cd")}), b.t("efgh")});
       },
       9, 2, "ab cdefgh\n"},
      {"measuring stops at the next hard line",
       [](B& b) {
         return b.cat({b.group({b.t("a"), b.line(), b.t("b")}), b.hard(), b.t("far too long")});
       },
       3, 2, "a b\nfar too long\n"},
      {"measuring stops at a broken line of the rest",
       [](B& b) {
         // The second line lies outside any group, so it is a real line break and ends the
         // measuring after "a b".
         return b.cat({b.group({b.t("a"), b.line(), b.t("b")}), b.cat({b.line(), b.t("far too long")})});
       },
       3, 2, "a b\nfar too long\n"},
      {"a later group is measured flat",
       [](B& b) {
         // The first group is measured with the second one flat: "a bc d" is 6, over 5, so it
         // breaks. The second then starts at column 1 and ends at 4, so it stays flat.
         return b.cat({b.group({b.t("a"), b.line(), b.t("b")}), b.group({b.t("c"), b.line(), b.t("d")})});
       },
       5, 2, "a\nbc d\n"},
      {"nested hard line breaks the group",
       [](B& b) {
         return b.group({b.t("a"), b.line(), b.cat({b.t("b"), b.group({b.hard()}), b.t("c")})});
       },
       80, 2, "a\nb\nc\n"},
      {"nested raw breaks the group",
       [](B& b) {
         return b.group({b.t("a"), b.line(), b.indent({b.raw("r")})});
       },
       80, 2, "a\nr\n"},
      {"multi-line text alone does not break",
       [](B& b) {
         return b.group({b.t("a"), b.line(), b.mlt("b\nc")});
       },
       80, 2, "a b\nc\n"},
      {"multi-line text: last line too wide",
       [](B& b) {
         // "a bb" fits in 4, but the last line of 6 does not, so the group breaks even though
         // breaking cannot shorten that line.
         return b.group({b.t("a"), b.line(), b.mlt("bb\ncccccc")});
       },
       4, 2, "a\nbb\ncccccc\n"},
      {"multi-line text: inner line too wide",
       [](B& b) {
         return b.group({b.t("a"), b.line(), b.mlt("b\nwwwww\nc")});
       },
       4, 2, "a\nb\nwwwww\nc\n"},
      {"multi-line text: first line too wide",
       [](B& b) {
         return b.group({b.t("a"), b.line(), b.mlt("bbbb\nc")});
       },
       5, 2, "a\nbbbb\nc\n"},
      {"multi-line text sets the column",
       [](B& b) {
         // The column restarts after the last line feed: "y" leaves it at 1, and "1 2" ends
         // exactly at 4.
         return b.cat({b.mlt("xxxxxxxx\ny"), b.group({b.t("1"), b.line(), b.t("2")})});
       },
       4, 2, "xxxxxxxx\ny1 2\n"},
      {"start column past the width breaks",
       [](B& b) {
         // This group has no line to break, yet it counts as broken because it starts at column 6
         // of 5, and so "!" is printed.
         return b.cat({b.t("aaaaaa"), b.group({b.if_break("!"), b.t("b")})});
       },
       5, 2, "aaaaaa!b\n"},
      {"if-break flat",
       [](B& b) {
         return b.group({b.t("a"), b.soft(), b.t("b"), b.if_break(",")});
       },
       80, 2, "ab\n"},
      {"if-break broken",
       [](B& b) {
         return b.group({b.t("a"), b.soft(), b.t("b"), b.if_break(",")});
       },
       1, 2, "a\nb,\n"},
      {"if-break counts in a broken rest",
       [](B& b) {
         // Outside a group the text counts as printed: 3 + 2 = 5 is over 4, so the group before it
         // breaks.
         return b.cat({b.group({b.t("a"), b.line(), b.t("b")}), b.if_break(",,")});
       },
       4, 2, "a\nb,,\n"},
      {"if-break counts nothing in a flat group",
       [](B& b) {
         return b.group({b.t("a"), b.line(), b.t("b"), b.if_break(",,,,,,")});
       },
       3, 2, "a b\n"},
      {"raw leaves its own column",
       [](B& b) {
         // After raw text the column is that of the raw text alone, 2 and not 5, so "1 2" ends at
         // 5 and stays flat.
         return b.cat({b.t("abc"), b.raw("xy"), b.group({b.t("1"), b.line(), b.t("2")})});
       },
       5, 2, "abcxy1 2\n"},
      {"raw removes trailing spaces before it",
       [](B& b) {
         return b.cat({b.t("a  "), b.raw("b")});
       },
       80, 2, "ab\n"},
      {"multi-line raw column",
       [](B& b) {
         return b.cat({b.raw("x\nyy"), b.group({b.t("1"), b.line(), b.t("2")})});
       },
       5, 2, "x\nyy1 2\n"},
      {"hanging text keeps its later lines' offset from where its first line lands",
       [](B& b) {
         // The text lands at column 9 (2 of indentation, 7 of "x = y; ") and came from column 6,
         // so later lines move right by 3: 9 blanks become 12, and 6 become 9.
         return b.cat(
             {b.t("a"), b.indent({b.hard(), b.t("x = y; "), b.hang("/* one  \n         two\n      */", 6)})});
       },
       80, 2, "a\n  x = y; /* one\n            two\n         */\n"},
      {"hanging text: a line with fewer blanks starts at the indentation",
       [](B& b) {
         return b.cat({b.t("a"), b.indent({b.hard(), b.t("x; "), b.hang("/* one\n two\n\t   three */", 6)})});
       },
       80, 2, "a\n  x; /* one\n  two\n  three */\n"},
      {"hanging text measures its first line",
       [](B& b) {
         // 3 + 2 = 5 fits; the longer second line is not measured.
         return b.cat({b.group({b.t("a"), b.line(), b.t("b")}), b.hang("12\n3456789", 1)});
       },
       5, 2, "a b12\n3456789\n"},
      {"indent levels",
       [](B& b) {
         return b.cat({b.t("a"), b.indent({b.hard(), b.t("b"), b.indent({b.hard(), b.t("c")})})});
       },
       80, 2, "a\n  b\n    c\n"},
      {"indent 0",
       [](B& b) {
         return b.cat({b.t("a"), b.indent({b.hard(), b.t("b"), b.indent({b.hard(), b.t("c")})})});
       },
       80, 0, "a\nb\nc\n"},
      {"broken group lines indent",
       [](B& b) {
         // "f(x, y)" is 7 columns, over 5. The last soft line stands outside the indent, which
         // brings the closer back to column 0.
         return b.group({b.t("f("), b.indent({b.soft(), b.t("x,"), b.line(), b.t("y")}), b.soft(), b.t(")")});
       },
       5, 4, "f(\n    x,\n    y\n)\n"},
      {"two-byte characters count once",
       [&](B& b) {
         // 50 + 1 + 49 = 100 columns, though the text takes 199 bytes; counting bytes would break
         // it.
         return b.group({b.t(e50), b.line(), b.t(e49)});
       },
       100, 2, e50 + " " + e49 + "\n"},
      {"two-byte characters one over",
       [&](B& b) {
         return b.group({b.t(e50), b.line(), b.t(e49)});
       },
       99, 2, e50 + "\n" + e49 + "\n"},
  };
  for (const auto& c : cases) {
    B b;
    const doc::Doc* root = c.build(b);
    EXPECT_EQ(printer::print(*root, c.width, c.indent), c.expected) << c.name << "\n" << doc::dump(*root);
  }
}

// Multi-line text and hanging text differ here: only the hanging kind counts as a hard line. The
// search goes down through groups, indents and concatenations.
TEST(Printer, ContainsHardLine) {
  B b;
  const std::pair<const doc::Doc*, bool> cases[] = {
      {b.hard(), true},
      {b.blank(), true},
      {b.raw("x"), true},
      {b.mlt("a\nb"), false},
      {b.hang("a\nb", 1), true},
      {b.line(), false},
      {b.group({b.t("a"), b.cat({b.indent({b.raw("r")})})}), true},
      {b.group({b.t("a"), b.line(), b.group({b.soft()})}), false},
  };
  for (const auto& [d, expected] : cases)
    EXPECT_EQ(printer::contains_hard_line(*d), expected) << doc::dump(*d);
}

TEST(Printer, LongDocumentsPrintWithoutRecursion) {
  // A deeply nested document (every level a group) prints on an explicit
  // stack, and each group's fits test ends within the width.
  B b;
  const doc::Doc* d = b.t("x");
  // Each round wraps the previous document, so the text nests 100000 deep. Printed, that is 200000
  // parentheses, one "x", 100000 line feeds from the soft lines and the final one: 300002.
  for (int i = 0; i < 100000; ++i) d = b.group({b.t("("), b.soft(), d, b.t(")")});
  std::string out = printer::print(*d, 80, 0);
  EXPECT_EQ(out.size(), 300002u);  // every group breaks: the closers after it never fit
}

TEST(Doc, JoinPutsTheSeparatorBetweenNeighbours) {
  B b;
  const doc::Doc* a = b.t("a");
  const doc::Doc* c = b.t("c");
  const doc::Doc* sep = b.t(",");
  EXPECT_TRUE(doc::join({}, sep).empty());
  const doc::Doc* one[] = {a};
  EXPECT_EQ(doc::join(one, sep), std::vector<const doc::Doc*>({a}));
  const doc::Doc* two[] = {a, c, a};
  // The vectors compare pointers, so the same separator node must appear in both gaps, not a copy
  // of it.
  EXPECT_EQ(doc::join(two, sep), std::vector<const doc::Doc*>({a, sep, c, sep, a}));
}

TEST(Doc, DumpShowsKindsAndQuotedTexts) {
  B b;
  // The quote and the line feed inside the texts must come out escaped, which keeps every node on
  // one line of the dump.
  const doc::Doc* d = b.group({b.t("a\"b"), b.line(), b.indent({b.if_break(","), b.mlt("x\ny")})});
  EXPECT_EQ(doc::dump(*d),
            "Group\n"
            "  Text \"a\\\"b\"\n"
            "  Line\n"
            "  Indent\n"
            "    IfBreak \",\"\n"
            "    MultiLineText \"x\\ny\"\n");
}

}  // namespace printer_test
}  // namespace vlog_formatter
