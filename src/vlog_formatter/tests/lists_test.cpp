// Bracketed lists built directly from entries: the fits decision, comments
// around commas, closing comments, comma flags and directives between entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/printer.h"

namespace vlog_formatter::format {
namespace lists_test {

// Builds list entries by hand instead of parsing source, turns them into a document with
// `delimited_dangling` and compares the printed text. `fmt` is constructed from `text` and
// `arena`, so both must stay declared before it. Comments and directives bring their own text, and
// their offsets stay within the 200 blanks. The width varies only in the call to `print`, so one
// entry list can be tested on both sides of its limit.
struct ListsFixture : ::testing::Test {
  doc::Arena arena;
  std::string text = std::string(200, ' ');
  Fmt fmt{text, {}, Options{80, 2}, arena};

  ast::Comment comment(std::string_view c, std::uint32_t start) {
    return ast::Comment{c, start, static_cast<std::uint32_t>(start + c.size()), 1, 1, false};
  }
  // The elements go into the arena because `list` ends with this call, while the entries still
  // refer to them when they are printed.
  ast::List<ast::Comment> comments(std::vector<ast::Comment> list) {
    return arena.copy(std::span<const ast::Comment>(list));
  }
  ListItem entry(std::string_view d) {
    return ListItem{fmt.text_doc(d), {}, {}, nullptr, false, std::nullopt};
  }
  std::vector<ListItem> entries(std::vector<std::string_view> texts) {
    std::vector<ListItem> out;
    for (std::string_view t : texts) out.push_back(entry(t));
    return out;
  }
  std::string print(const doc::Doc* d, std::uint32_t width = 80) { return printer::print(*d, width, 2); }
};

TEST_F(ListsFixture, FlatWhenItFitsElseOneEntryPerLine) {
  const std::vector<ListItem> three = entries({"aaaa", "bbbb", "cccc"});
  // "(aaaa, bbbb, cccc)" is 18 characters: all or nothing around that width.
  EXPECT_EQ(print(fmt.delimited_dangling("(", three, {}, ')', false), 18), "(aaaa, bbbb, cccc)\n");
  EXPECT_EQ(print(fmt.delimited_dangling("(", three, {}, ')', false), 17),
            "(\n  aaaa,\n  bbbb,\n  cccc\n)\n");
  // The last argument forces one entry per line, although 18 characters fit easily in 80.
  EXPECT_EQ(print(fmt.delimited_dangling("(", three, {}, ')', true)), "(\n  aaaa,\n  bbbb,\n  cccc\n)\n");
  EXPECT_EQ(print(fmt.delimited_dangling("'{", {}, {}, '}', false)), "'{}\n");
}

TEST_F(ListsFixture, CommentsAroundEntriesAndBeforeTheCloser) {
  struct Case {
    const char* name;
    std::vector<ListItem> entries;
    std::vector<ast::Comment> closing;
    std::string expected;
  };
  ListItem lead = entry("b");
  lead.leading = comments({comment("// lead", 0)});
  ListItem trailing = entry("a");
  // The temporary list is gone after this statement; the pointer stays good because the element
  // itself lies in the arena.
  trailing.trailing = &*comments({comment("// t", 0)}).begin();
  ListItem before_comma = entry("a");
  before_comma.before_sep = comments({comment("// c", 0)});
  ListItem block_before_comma = entry("a");
  block_before_comma.before_sep = comments({comment("/* c */", 0)});
  ListItem last_with_comment = entry("b");
  last_with_comment.before_sep = comments({comment("/* c */", 0)});
  // The cases print at width 80, which all of them would fit, so each broken layout comes from a
  // comment and not from the width. A line comment before the comma pushes the comma to the next
  // line, since on the same line it would become part of the comment.
  const Case cases[] = {
      {"only a closing comment", {}, {comment("// end", 0)}, "(\n  // end\n)\n"},
      {"leading comment on its own line", {entry("a"), lead}, {}, "(\n  a,\n  // lead\n  b\n)\n"},
      {"trailing comment after the comma breaks the list",
       {trailing, entry("b")},
       {},
       "(\n  a, // t\n  b\n)\n"},
      {"trailing comment of the last entry", {entry("b"), trailing}, {}, "(\n  b,\n  a // t\n)\n"},
      {"line comment before the comma moves the comma",
       {before_comma, entry("b")},
       {},
       "(\n  a // c\n  ,\n  b\n)\n"},
      {"block comment before the comma stays flat", {block_before_comma, entry("b")}, {}, "(a /* c */, b)\n"},
      {"comment after the last entry breaks the closer",
       {entry("a"), last_with_comment},
       {},
       "(\n  a,\n  b /* c */\n)\n"},
      {"closing comments after the entries",
       {entry("a")},
       {comment("/* x */", 0), comment("// y", 0)},
       "(\n  a\n  /* x */\n  // y\n)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print(fmt.delimited_dangling("(", c.entries, c.closing, ')', false)), c.expected) << c.name;
  }
}

TEST_F(ListsFixture, CommaFlagsAndDirectives) {
  std::vector<ListItem> flagged = entries({"a", "b"});
  // A set flag overrides the usual comma: false drops the one between "a" and "b", true adds one
  // after the last entry.
  flagged[0].comma = false;
  flagged[1].comma = true;
  EXPECT_EQ(print(fmt.delimited_dangling("{", flagged, {}, '}', false)), "{a b,}\n");

  const std::string_view ifdef = "`ifdef X";
  const std::string_view macro = "`M(b)";
  // The fifth value is the index of the entry that the directive goes before. 1 puts two
  // directives before "c", in array order; 7 is past both entries, so "`endif" goes last.
  const ast::ListDirective directives[] = {
      {ifdef, {0, 8}, 1, {}, 1, false},
      {macro, {10, 15}, 1, {}, 1, true},
      {"`endif", {20, 26}, 1, {}, 7, false},
  };
  std::vector<ListItem> merged = fmt.list_entries(entries({"a", "c"}), directives);
  // Stops the test on a wrong count, because the next line indexes up to 4. The order is a,
  // `ifdef, `M(b), c, `endif.
  ASSERT_EQ(merged.size(), 5u);
  EXPECT_TRUE(merged[1].directive && merged[2].directive && merged[4].directive);
  // A directive ends its line; a comma that followed a macro use starts the next line.
  EXPECT_EQ(print(fmt.delimited_dangling("(", merged, {}, ')', true)),
            "(\n  a,\n  `ifdef X\n  `M(b)\n  ,\n  c\n  `endif\n)\n");
}

}  // namespace lists_test
}  // namespace vlog_formatter::format
