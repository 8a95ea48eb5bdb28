// The lint context: line texts, the file's comments, string ranges and the
// borrowed or lazily built semantic model.

#include "vlog_linter/context.h"

#include <gtest/gtest.h>

#include "lint_fixture.h"
#include "vlog_semantic/analyze.h"

namespace vlog_linter::context {
namespace context_test {

using testing::Parsed;

// Exercises `LintContext` mostly through contexts made by `Parsed`, which must stay alive while
// they are used because they borrow from it. The tests cover the defaults and string ranges, line
// lookup, comment collection, and the semantic model, which is either built on first request or
// supplied by the caller.
TEST(LintContext, FromParseDefaults) {
  const Parsed p("module m; initial $display(\"a\", \"b\"); endmodule\n");
  auto ctx = p.context("dir/m.sv");
  EXPECT_EQ(ctx.indent, 2u);
  EXPECT_EQ(ctx.file_name, "dir/m.sv");
  EXPECT_TRUE(std::holds_alternative<semantics_cell::Lazy>(ctx.semantics_cell));
  // A fatal check, since the next lines index both entries. The ranges include the quotes.
  ASSERT_EQ(ctx.strings.size(), 2u);
  EXPECT_EQ(p.text().substr(ctx.strings[0].start, ctx.strings[0].end - ctx.strings[0].start), "\"a\"");
  EXPECT_EQ(p.text().substr(ctx.strings[1].start, ctx.strings[1].end - ctx.strings[1].start), "\"b\"");
  EXPECT_FALSE(p.context().file_name);
}

TEST(LintContext, LineText) {
  struct Row {
    std::string text;
    std::uint32_t line;
    std::string expected;
  };
  const Row rows[] = {
      {"a\nbc\n", 0, ""},
      {"a\nbc\n", 1, "a"},
      {"a\nbc\n", 2, "bc"},
      {"a\nbc\n", 3, ""},
      {"a\nbc\n", 4, ""},
      {"a\nbc", 2, "bc"},
      {"a\r\nb\r\n", 1, "a\r"},
      {"a\r\nb\r\n", 2, "b\r"},
      {"", 1, ""},
      {"\xc3\xa9\n\n", 1, "\xc3\xa9"},
      {"x\n\ny", 2, ""},
      {"x\n\ny", 3, "y"},
  };
  for (const auto& row : rows) {
    const vlog_parser::line_index::LineIndex lines(row.text);
    // Only the text and line index are set, without parsing. The context keeps a pointer to
    // `lines`, so `lines` is declared first and destroyed last.
    LintContext ctx;
    ctx.text = row.text;
    ctx.line_index = &lines;
    EXPECT_EQ(ctx.line_text(row.line), row.expected) << "line " << row.line << " of \"" << row.text << '"';
  }
}

TEST(LintContext, CommentsAreEveryCommentInPositionOrder) {
  const Parsed p(
      "// head\n"
      "module m; /* a */\n"
      "/* b */ wire v; // b\n"
      "  wire w; // c\n"
      "endmodule\n"
      "// tail\n");
  std::vector<std::string> texts;
  std::uint32_t last = 0;
  for (const auto& c : p.context().comments()) {
    texts.emplace_back(c.text);
    // Not a strict comparison, because `last` begins at 0 and the first comment also starts at
    // offset 0.
    EXPECT_GE(c.start, last);
    last = c.start;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"// head", "/* a */", "/* b */", "// b", "// c", "// tail"}));
}

TEST(LintContext, TrailingCommentsOfOneLineComeJoined) {
  // The lexer joins the comments after a line's last token into one trailing
  // comment, so a waiver after another comment there is not recognised.
  const Parsed p("module m; /* a */ // b\nendmodule\n");
  const auto comments = p.context().comments();
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].text, "/* a */ // b");
}

TEST(LintContext, SemanticsLazyOnceOrBorrowed) {
  const Parsed p("module m; wire w; endmodule\n");
  auto ctx = p.context();
  const auto& built = ctx.semantics();
  EXPECT_FALSE(built.symbols.empty());
  // Addresses are compared because a second, equal model would pass a comparison by content.
  EXPECT_EQ(&ctx.semantics(), &built);  // built once, then kept

  const vlog_semantic::Semantics own = vlog_semantic::analyze(p.parsed().file, p.text());
  auto borrowing = p.context();
  borrowing.borrow_semantics(own);
  EXPECT_EQ(&borrowing.semantics(), &own);
}

}  // namespace context_test
}  // namespace vlog_linter::context
