/*
 * Checks the parser from three sides: the whole-text entry points parse_source and
 * parse_source_tolerant, single cursor and comment operations on a Parser, and very large input.
 * Trees and diagnostics are mostly rendered to text and compared with literals, so the byte
 * offsets in an expectation belong to the exact source string beside it. Tests of one operation go
 * through run_reader, which turns a thrown Failure into an "error: " string, or hold a ParserRun
 * and step its parser by hand. A separate check scans a tree dump to prove that recovery and
 * parsing neither lose nor repeat a comment.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tests/parser_fixture.h"

namespace vlog_parser {
namespace parser_core_test {

using testing::ParserRun;
using testing::run_reader;

// Moves the text into the shared, immutable string form in which the entry points take their
// source.
std::shared_ptr<const std::string> text_of(std::string s) {
  return std::make_shared<const std::string>(std::move(s));
}

// Renders a list as "line:column start..end message" lines, so one string comparison checks the
// count, order, position and wording of the diagnostics together.
std::string diags(const std::vector<parser::ParseDiagnostic>& list) {
  std::string out;
  for (const auto& d : list) {
    out += fmt::format("{}:{} {}..{} {}\n", d.line, d.column, d.range.start, d.range.end, d.message);
  }
  return out;
}

// Every comment of the token list lies in exactly one comment or verbatim
// range of the tree dump.
void expect_comments_conserved(const std::string& source) {
  // The token list is the reference: the parser reads these same tokens, so a comment missing from
  // the dump was dropped after lexing.
  auto tokens = lexer::tokenize(source);
  ASSERT_TRUE(tokens.ok()) << source;
  auto parsed = parser::parse_tolerant(tokens.value(), text_of(source));
  std::string dumped = dump::tree(parsed.file);
  // Start and end offsets, end exclusive, of each dump line that shows a comment or raw source
  // text.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  std::size_t at = 0;
  // Walks the dump line by line and relies on its last line ending in a newline too, as it steps
  // to the character after each one.
  while (at < dumped.size()) {
    std::size_t eol = dumped.find('\n', at);
    std::string line = dumped.substr(at, eol - at);
    at = eol + 1;
    bool comment = line.find("comment \"") != std::string::npos;
    bool raw = line.find(": raw \"") != std::string::npos;
    // Searches from the right because the quoted text before the range may itself contain "..".
    std::size_t dots = line.rfind("..");
    if ((comment || raw) && dots != std::string::npos) {
      std::size_t begin = line.find_last_of(' ', dots) + 1;
      // For `text: raw "x;" 0..7 col 1` the first part is "0" and the second "7 col 1"; stoul
      // stops at the first non-digit, so the column suffix does no harm.
      places.emplace_back(std::stoul(line.substr(begin, dots - begin)), std::stoul(line.substr(dots + 2)));
    }
  }
  auto check = [&](const token::Comment& c) {
    int holders = 0;
    // A holder must contain the whole comment. A count of 0 means the comment was lost, and 2 or
    // more that it was kept twice, for example as a comment and again inside raw text.
    for (auto [s, e] : places) holders += (s <= c.start && c.end <= e) ? 1 : 0;
    EXPECT_EQ(holders, 1) << "comment " << c.text << " in:\n" << source << "\n" << dumped;
  };
  for (const token::Token& t : tokens.value()) {
    for (const token::Comment& c : t.leading()) check(c);
    if (t.trailing() != nullptr) {
      // A joined trailing comment stands for its parts; check its span once.
      check(*t.trailing());
    }
  }
}

// Asks for `;` at a token that is something else and checks how the message quotes that token.
TEST(ParserErrors, MakeErrorEscapesTheFoundToken) {
  struct Case {
    std::string source;
    std::string expected;
  };
  // Quotes, backslashes, tabs and newlines of the token come out escaped, which keeps a message on
  // one line. The empty text still has an end token, shown as <eof>, and a directive continued
  // with a backslash is quoted as one token across both lines.
  const std::vector<Case> cases = {
      {"x", "expected `;` (found \"x\")"},
      {"", "expected `;` (found \"<eof>\")"},
      {"\"a\\\"b\"", "expected `;` (found \"\\\"a\\\\\\\"b\\\"\")"},
      {"`define A 1 \\\n  2", "expected `;` (found \"`define A 1 \\\\\\n  2\")"},
      {"\"a\tb\"", "expected `;` (found \"\\\"a\\tb\\\"\")"},
  };
  for (const auto& c : cases) {
    // The returned text matters only if expect_sym succeeds; on a mismatch it throws and
    // run_reader supplies the "error: " string.
    EXPECT_EQ(run_reader(c.source, [](parser::Parser& p) { return std::string(p.expect_sym(";").text); }),
              "error: " + c.expected)
        << c.source;
  }
}

TEST(ParserErrors, ControlCharactersAreWrittenAsCodePoints) {
  EXPECT_EQ(parser::quote("a\x01\x7f\r"), "\"a\\u{1}\\u{7f}\\r\"");
  EXPECT_EQ(parser::quote("\xc2\x85"), "\"\\u{85}\"");
  EXPECT_EQ(parser::quote("é"), "\"é\"");
}

TEST(ParserErrors, LexErrorPositionMapsToAnOffset) {
  struct Case {
    std::uint32_t line, column, expected;
  };
  // The lines start at offsets 0, 3 and 7, and the text is 8 bytes long.
  const std::string text = "ab\ncde\nf";
  // Lines and columns count from 1. A line of 0 or past the last gives offset 0, and column 0
  // gives the start of its line. A column past the end stops at the line's end: 1:99 gives 2, the
  // offset of the newline. The largest 32-bit column must clamp to 8 as well and not wrap round.
  const std::vector<Case> cases = {{0, 1, 0}, {4, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 3, 2},          {1, 99, 2},
                                   {2, 2, 4}, {2, 9, 6}, {3, 1, 7}, {3, 5, 8}, {3, 0xffffffffu, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(parser::lex_error_offset(text, c.line, c.column), c.expected) << c.line << ":" << c.column;
  }
}

TEST(EntryPoints, EmptyAndCommentOnlyTexts) {
  auto empty = parse_source(text_of(""));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(dump::tree(empty.value()), "SourceFile 0..0\n");
  // With no item to lead or trail, the comments belong to the file node itself. The range 0..13
  // covers the final newline, although the last comment ends at 12.
  auto comments = parse_source(text_of("// a\n/* b */\n"));
  ASSERT_TRUE(comments.ok());
  EXPECT_EQ(dump::tree(comments.value()),
            "SourceFile 0..13\n  comment: comment \"// a\" 0..4\n  comment: comment \"/* b */\" 5..12\n");
}

TEST(EntryPoints, LexicalErrorGivesTheWholeTextUnparsed) {
  // The string on the second line is never closed. Because lexing fails, even the readable `x;`
  // before it becomes part of the one Unparsed item.
  auto parsed = parse_source_tolerant(text_of("x;\n\"abc"));
  EXPECT_EQ(dump::tree(parsed.file),
            "SourceFile 0..7\n  item: Unparsed 0..7\n    text: raw \"x;\\n\\\"abc\" 0..7 col 1\n");
  ASSERT_EQ(parsed.diagnostics.size(), 1u);
  // The range is empty and sits at the end of the 7-byte text, not at the opening quote at offset
  // 3.
  EXPECT_EQ(parsed.diagnostics[0].range, (span::TextRange{7, 7}));
  auto strict = parse_source(text_of("x;\n\"abc"));
  ASSERT_FALSE(strict.ok());
  EXPECT_TRUE(strict.error().is_lex());
}

TEST(EntryPoints, StrictStopsAtTheFirstError) {
  auto strict = parse_source(text_of("wire a;\nwire b c d;\n"));
  ASSERT_FALSE(strict.ok());
  EXPECT_EQ(strict.error().display(), "parse error: 2:10: expected `;` (found \"d\")");
}

TEST(Recovery, SkipsToSemicolonOutsideBracketsAndKeepsGoing) {
  // The error is at the `(`, and the skip that starts there passes the `;` at offset 10 because it
  // lies inside the brackets. It ends after the `;` at 16, so `c` is not read as an item of its
  // own and `$info` parses normally.
  auto parsed = parse_source_tolerant(text_of("wire b f(x; y) c;\n$info;"));
  EXPECT_EQ(dump::tree(parsed.file),
            "SourceFile 0..24\n"
            "  item: Unparsed 0..17\n"
            "    text: raw \"wire b f(x; y) c;\" 0..17 col 1\n"
            "  item: ElabTask 18..24\n"
            "    call: Ident \"$info\" 18..23\n");
  EXPECT_EQ(diags(parsed.diagnostics), "1:9 8..9 expected `;` (found \"(\")\n");
}

TEST(Recovery, StopsBeforeSynchronisingKeywordAndAlwaysProgresses) {
  // The first skip stops before `endmodule`, leaving "a b" unparsed. The next item then starts on
  // that keyword, which cannot begin an item, so recovery has to consume it or the loop would
  // never advance. That is why one position gets two diagnostics.
  auto parsed = parse_source_tolerant(text_of("a b endmodule ;"));
  EXPECT_EQ(dump::tree(parsed.file),
            "SourceFile 0..15\n"
            "  item: Unparsed 0..3\n"
            "    text: raw \"a b\" 0..3 col 1\n"
            "  item: Unparsed 4..15\n"
            "    text: raw \"endmodule ;\" 4..15 col 5\n");
  EXPECT_EQ(diags(parsed.diagnostics),
            "1:5 4..13 expected `;` (found \"endmodule\")\n"
            "1:5 4..13 unsupported construct starting with keyword `endmodule` (found \"endmodule\")\n");
}

TEST(Recovery, PatternInsideBracesDoesNotEndTheSkipEarly) {
  // The `'{` token has to count as an opening brace. Otherwise the `}` after 1 would close the
  // outer `{`, and the `;` behind it at offset 10 would end the skip.
  auto parsed = parse_source_tolerant(text_of("a {x; '{1}; y;} b;\nc;"));
  ASSERT_EQ(parsed.file.items.size(), 2u);
  EXPECT_NE(dump::tree(parsed.file)
                .find("item: Unparsed 0..18\n    text: raw \"a {x; '{1}; y;} b;\" 0..18 col 1\n"),
            std::string::npos);
}

TEST(Recovery, CommentsOutsideTheSkippedTextAreKept) {
  const std::string source =
      "// lead\nbad + bad; // same line\n/* in */ x /* gone */ + y;\n// next\n$info;\n// end\n";
  auto parsed = parse_source_tolerant(text_of(source));
  EXPECT_EQ(dump::tree(parsed.file),
            "SourceFile 0..81\n"
            "  item: Unparsed 8..18\n"
            "    text: raw \"bad + bad;\" 8..18 col 1\n"
            "  item: Unparsed 41..58\n"
            "    text: raw \"x /* gone */ + y;\" 41..58 col 10\n"
            "  item: ElabTask 67..73\n"
            "    leading: comment \"// lead\" 0..7\n"
            "    leading: comment \"// same line\" 19..31\n"
            "    leading: comment \"/* in */\" 32..40\n"
            "    leading: comment \"// next\" 59..66\n"
            "    call: Ident \"$info\" 67..72\n"
            "  comment: comment \"// end\" 74..80\n");
  expect_comments_conserved(source);
}

TEST(Comments, ConservedAcrossExpressionsAndRecovery) {
  // The comments are numbered so that a failure names the position that went wrong. The check
  // accepts a comment either in a node or in raw text, so it holds whether a source parses or is
  // recovered.
  const std::vector<std::string> sources = {
      "a /* 1 */ + /* 2 */ b; // 3\n",
      "f(/* 1 */ a /* 2 */, // 3\n .x(/* 4 */), .y(b /* 5 */) /* 6 */); /* 7 */ // 8\n",
      "c ? /* 1 */ d : // 2\n e; /* 3 */\n// 4\n",
      "{/* 1 */ 4 /* 2 */ {a /* 3 */}}; '{/* 4 */ a: 1, // 5\n default: 2 /* 6 */};\n",
      "x inside {/* 1 */ [1:2] /* 2 */, 3 // 4\n}; (/* 5 */ a /* 6 */); q with { /* 7 */ };\n",
      "bad /* 1 */ (; // 2\n) ; /* 3 */ ok; `define X 1 // 4\n",
      "c.randomize() with { x == '{1}; /* 1 */ }; // 2\n",
  };
  for (const std::string& s : sources) expect_comments_conserved(s);
}

TEST(Comments, CaptureOperations) {
  ParserRun run("a /* t1 */ /* t2 */\n// p\nb");
  auto& p = run.p();
  // Bumping past `a` leaves its trailing comment pending. The two block comments on that line
  // arrive as one, spanning offsets 2 to 19.
  p.bump();
  auto joined = p.take_trailing();
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->text, "/* t1 */ /* t2 */");
  EXPECT_EQ(joined->end, 19u);
  // Taking moves the comment out, so a second call finds nothing; without this a comment could end
  // up on two nodes.
  EXPECT_EQ(p.take_trailing(), nullptr);
  // The own-line comment leads `b`, the current token, and can likewise be taken only once.
  ast::Meta meta = p.take_meta();
  ASSERT_EQ(meta.leading().size(), 1u);
  EXPECT_EQ(meta.leading()[0].text, "// p");
  EXPECT_TRUE(p.take_meta().leading().empty());

  ParserRun sep("a /* c */ , b");
  sep.p().bump();
  ast::Meta m;
  // Leaves this comment pending, and take_before then moves it into the same before_sep list.
  sep.p().take_before_sep(m);
  EXPECT_TRUE(m.before_sep().empty());
  sep.p().take_before(m);
  ASSERT_EQ(m.before_sep().size(), 1u);
  EXPECT_EQ(m.before_sep()[0].text, "/* c */");
}

TEST(Comments, ListDirectivesAndVerbatim) {
  // The comma after the directives stands on its own line, and the macro that follows it has a
  // comma on its line.
  ParserRun run("`ifdef A\n`endif // e\n, `M, x");
  ast::ListBuilder<ast::ListDirective> list(run.arena);
  // Reads both directives in one call, takes the comma after them into the last one, and stamps it
  // with the index passed in.
  EXPECT_TRUE(run.p().take_list_directives(list, 2));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].text, "`ifdef A");
  EXPECT_EQ(list[1].meta.trailing->text, "// e");
  EXPECT_TRUE(list[1].comma);
  EXPECT_EQ(list[1].index, 2u);
  EXPECT_FALSE(run.p().take_list_directives(list, 2));  // `M followed by "," on its line
  // Nothing has been consumed since the start of the current token, so the text is empty and both
  // ends of the range coincide.
  auto raw = run.p().verbatim_since(run.p().cur().start, 1);
  EXPECT_EQ(raw.text, "");
  EXPECT_EQ(raw.range, (span::TextRange{raw.range.start, raw.range.start}));

  // Only the requested pair is counted: the open `[` and `{` do not hold up the closing `)`. The
  // bump first steps past the opening bracket, which skip_balanced expects to be behind it.
  EXPECT_EQ(run_reader("(a [ { ) x",
                       [](parser::Parser& p) {
                         p.bump();
                         p.skip_balanced('(', ')');
                         return std::string("ok\n");
                       }),
            "ok\nrest: x\n");
  // Reaching the end of the text before the closing bracket is a failure, not a silent stop.
  EXPECT_EQ(run_reader("(a",
                       [](parser::Parser& p) {
                         p.bump();
                         p.skip_balanced('(', ')');
                         return std::string("ok\n");
                       }),
            "error: expected `)` (found \"<eof>\")");
}

TEST(Cursor, MacroItemsAndDirectiveWords) {
  // A macro use counts as an item when it stands alone, has an argument list, or is followed by
  // something that does not continue a declaration or assignment. In "`M x;" the macro takes the
  // place of a type, so the answer is false. An argument list may run over a line break.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"`M;", true},         {"`M\nx", true},   {"`M = 1", false}, {"`M(a) x", true}, {"`M `N", true},
      {"`M 5", true},        {"`M x #(", true}, {"`M x.y", true},  {"`M x;", false},  {"`M x y", false},
      {"`M(a,\nb) c", true}, {"x", false},      {"`M", true},
  };
  for (const auto& [source, expected] : cases) {
    ParserRun run(source);
    EXPECT_EQ(run.p().at_macro_item(), expected) << source;
  }
  ParserRun dir("`ifdef X\n");
  EXPECT_EQ(parser::directive_word(dir.p().cur()), "ifdef");
  // Looking past the last token is allowed and gives a token without a directive word.
  EXPECT_EQ(parser::directive_word(dir.p().nth(5)), "");
}

TEST(Cursor, BumpAtEofStays) {
  ParserRun run("a // t\n");
  run.p().bump();
  EXPECT_TRUE(run.p().at_eof());
  // Further bumps at the end must neither move the cursor nor discard the trailing comment still
  // pending from `a`.
  run.p().bump();
  run.p().bump();
  EXPECT_TRUE(run.p().at_eof());
  EXPECT_EQ(run.p().take_trailing()->text, "// t");
  // The comment was handed out by take_trailing, so it must not turn up again among the dangling
  // ones.
  EXPECT_TRUE(run.p().take_dangling().empty());
}

TEST(Adversarial, EndWithADiagnosticNeverACrash) {
  struct Case {
    std::string name;
    std::string source;
    // Empty means that the source must parse without a diagnostic.
    std::string message_start;
  };
  // Each is the right-hand side of a continuous assignment.
  std::string parens = "assign y = " + std::string(100000, '(') + "a" + std::string(100000, ')') + ";";
  std::string news = "assign y = ";
  // Each `new` takes another `new` as its operand, which nests without any brackets.
  for (int i = 0; i < 100000; ++i) news += "new ";
  news += "x;";
  // Long but flat: a chain of about 2.5 million operands must not count as nesting. The tree is
  // also destroyed at the end of each pass below, so freeing it has to cope with that length too.
  std::string big = "assign y = a";
  while (big.size() < 10'000'000) big += " + a";
  big += ";";
  std::string concat = "assign y = {a";
  while (concat.size() < 1'000'000) concat += ", a";
  concat += "};";
  const std::vector<Case> cases = {
      {"parens", parens, "nesting too deep (limit 64)"},
      {"new", news, "nesting too deep (limit 64)"},
      {"chain", big, ""},
      {"concat", concat, ""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_source_tolerant(text_of(c.source));
    if (c.message_start.empty()) {
      EXPECT_TRUE(parsed.diagnostics.empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(parsed.diagnostics.empty()) << c.name;
    // Compares only the start of the first message, leaving out the found token and later
    // diagnostics.
    EXPECT_EQ(parsed.diagnostics[0].message.substr(0, c.message_start.size()), c.message_start) << c.name;
  }
}

TEST(Adversarial, NestedStructsHitTheSharedLimit) {
  std::string source;
  // No struct is ever closed; the depth error has to come long before the end of the text is
  // reached.
  for (int i = 0; i < 100000; ++i) source += "struct { ";
  EXPECT_EQ(run_reader(source, [](parser::Parser& p) { return dump::data_type(p.parse_opt_data_type()); }),
            "error: nesting too deep (limit 64) (found \"struct\")");
  std::string enums;
  // The base type of an enum is read by the same type reader, so a run of bare `enum` words nests
  // as deeply as structs do.
  for (int i = 0; i < 100000; ++i) enums += "enum ";
  EXPECT_EQ(run_reader(enums, [](parser::Parser& p) { return dump::data_type(p.parse_opt_data_type()); }),
            "error: nesting too deep (limit 64) (found \"enum\")");
}

}  // namespace parser_core_test
}  // namespace vlog_parser
