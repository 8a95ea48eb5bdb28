/*
 * Checks the comparisons that decide whether a formatted text still says what its input said. The
 * first two tables turn a verifier's result into a string, empty for success, so a row pins the
 * complete message, positions included. Later tests go beneath those messages: to the item stream
 * with its normalised comments, to the comparison of marked ranges inside two token lists, and to
 * the lines that begin inside a string. The range test also runs the whole-text verifier on the
 * cut-out slices, which ties the two ways of comparing together.
 */
#include "vlog_formatter/internal/verify.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vlog_parser/parser/parse.h"

namespace vlog_formatter::verify {

// GoogleTest finds this overload by argument-dependent lookup, so it stands in Item's namespace
// and not in verify_test. With it, a failed comparison of item lists shows kinds, texts and
// positions.
void PrintTo(const Item& item, std::ostream* os) { *os << item.display(); }

namespace verify_test {

// "" for success, else the error's message.
std::string equivalence(std::string_view input, std::string_view output) {
  auto r = verify_equivalence(input, output);
  return r.ok() ? std::string() : r.error().display();
}

// Takes the two texts in order: messages read "changed from" a line of the first "to" a line of
// the second, so swapping them changes the result.
std::string convergence(std::string_view first, std::string_view second) {
  auto r = verify_convergence(first, second);
  return r.ok() ? std::string() : r.error().display();
}

// Supplies the lexer's own wording, so rows about texts that do not lex need no copy of it. Should
// such a text begin to lex, "(lexes)" lands in the expected message and the row fails.
std::string lex_message(std::string_view text) {
  auto r = vlog_parser::lexer::tokenize(text);
  return r.ok() ? std::string("(lexes)") : r.error().display();
}

// The convergence table uses this type too; there the two texts are the first and second
// formatting, and neither is source input.
struct EquivalenceCase {
  const char* name;
  std::string input;
  std::string output;
  std::string expected;  // "" when the two are equivalent
};

TEST(VerifyEquivalence, Table) {
  // The index counts from 0 and comments count as items: in "wire a; // c" the items are wire 0, a
  // 1, ";" 2 and the comment 3. A whole directive, or a macro use with its arguments, is a single
  // item, so a change deep inside one is reported at index 0 with the full text quoted.
  const std::string diverges = "verification failed: token stream diverges at index ";
  const EquivalenceCase cases[] = {
      {"white space only", "module  m ;\n\n  wire a;endmodule", "module m;\nwire a;\nendmodule\n", ""},
      {"lost comment", "wire a; // c\nwire b;\n", "wire a;\nwire b;\n",
       diverges + "3: input has comment \"// c\" at 1:9, output has keyword \"wire\" at 2:1"},
      {"changed token", "assign x = a;", "assign x = b;",
       diverges + "3: input has identifier \"a\" at 1:12, output has identifier \"b\" at 1:12"},
      {"comment turned to code", "a /* b */", "a b",
       diverges + "1: input has comment \"/* b */\" at 1:3, output has identifier \"b\" at 1:3"},
      {"extra token", "a;", "a;\n;", diverges + "2: output has an extra symbol \";\" at 2:1"},
      {"output ended early", "x = $clog2(4);", "x = $clog2",
       diverges + "3: output ended early, input still has symbol \"(\" at 1:11"},
      {"event star forms compare equal", "always @(*) x = y;", "always @* x = y;", ""},
      {"event star forms compare equal, other way", "always @ ( * ) x = y;", "always @(*) x = y;", ""},
      {"a comment inside keeps the parenthesis", "always @(/*c*/*) x;", "always @* /*c*/ x;",
       diverges + "2: input has symbol \"(\" at 1:9, output has symbol \"*\" at 1:9"},
      {"re-indented block comment", "  /* one\n       two\n     three */\nx", "/* one\n  two\nthree */\nx\n",
       ""},
      {"block comment words joined", "/* one\n   two */", "/* one two */",
       diverges +
           "0: input has comment \"/* one\\ntwo */\" at 1:1, output has comment \"/* one two */\" at 1:1"},
      {"macro arguments re-indented", "`m(a,\n        b)\n", "`m(a,\n  b)\n", ""},
      {"directive continuation re-indented", "`define A(x) \\\n      x + 1\n", "`define A(x) \\\n  x + 1\n",
       ""},
      {"string continued inside macro arguments keeps its lines", "`m(\"x\\\n   y\")\n", "`m(\"x\\\ny\")\n",
       diverges + "0: input has identifier \"`m(\\\"x\\\\\\n   y\\\")\" at 1:1, output has identifier "
                  "\"`m(\\\"x\\\\\\ny\\\")\" at 1:1"},
      {"string continued inside macro arguments unchanged", "  `m(\"x\\\n   y\",\n      z)\n",
       "`m(\"x\\\n   y\",\nz)\n", ""},
      // A string in a define body is the body's text: one spaced anew is another macro.
      {"string re-spaced in a define body", "`define URL \"http://example.com/x\"\n",
       "`define URL \"http: //example.com/x\"\n",
       diverges + "0: input has directive \"`define URL \\\"http://example.com/x\\\"\" at 1:1, output has "
                  "directive \"`define URL \\\"http: //example.com/x\\\"\" at 1:1"},
      {"quoted string re-spaced in a define body", "`define S $display(`\"a//b`\");\n",
       "`define S $display(`\"a //b`\");\n",
       diverges + "0: input has directive \"`define S $display(`\\\"a//b`\\\");\" at 1:1, output has "
                  "directive \"`define S $display(`\\\"a //b`\\\");\" at 1:1"},
      {"output no longer lexes", "x = \"a\";", "x = \"a;",
       "verification failed: cannot re-lex the output: " + lex_message("x = \"a;")},
      {"input does not lex", "x = \"a;", "x = \"a\";",
       "verification failed: cannot re-lex the input: " + lex_message("x = \"a;")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equivalence(c.input, c.output), c.expected)
        << c.name << "\ninput: " << c.input << "\noutput: " << c.output;
  }
}

TEST(VerifyConvergence, Table) {
  const std::string head = "verification failed: formatting is not idempotent; line ";
  const std::pair<std::string, std::string> same[] = {{"", ""}, {"a\nb\n", "a\nb\n"}};
  for (const auto& [a, b] : same) EXPECT_EQ(convergence(a, b), "") << a;
  const EquivalenceCase cases[] = {
      {"third line changed", "a\nb\nc\n", "a\nb\n  c\n", head + "3 changed from \"c\" to \"  c\""},
      {"second text longer", "a\n", "a\nb\n", head + "2 changed from \"<end of file>\" to \"b\""},
      {"second text shorter", "a\nb", "a\n", head + "2 changed from \"b\" to \"<end of file>\""},
      {"quotes and tabs quoted", "x\n", "\"\t\"\n", head + "1 changed from \"x\" to \"\\\"\\t\\\"\""},
      {"line endings only", "a\r\nb\n", "a\nb\n", head + "3 changed from \"\" to \"\""},
      {"final newline only", "a\nb\n", "a\nb", head + "3 changed from \"\" to \"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(convergence(c.input, c.output), c.expected) << c.name;
}

// Builds the error by hand from a real parse failure, without formatting anything. The prefix
// check pins the error's line but not its column, and shows that the parser's message is really
// carried inside.
TEST(Verify, NoLongerParsesNamesTheParseError) {
  auto parsed = vlog_parser::parse_source(std::make_shared<const std::string>("module m; wire ; endmodule"));
  ASSERT_FALSE(parsed.ok());
  VerificationError e{error::NoLongerParses{parsed.error()}};
  EXPECT_EQ(e.display(),
            "verification failed: the formatted output no longer parses: " + parsed.error().display());
  EXPECT_TRUE(
      e.display().starts_with("verification failed: the formatted output no longer parses: parse error: 1:"));
}

TEST(Verify, LexStreamItems) {
  auto items = lex_stream("// a\nx /* b\n   c */ @(*);", Side::Input);
  ASSERT_TRUE(items.ok());
  // Positions are those of the source, even where text is normalised: "@(*)" yields no items for
  // its parentheses, yet the star keeps its own column 11. The block comment's second line loses
  // its indentation.
  const std::vector<Item> expected = {
      {"// a", 1, 1, ItemKind::Comment},       {"x", 2, 1, ItemKind::Ident},
      {"/* b\nc */", 2, 3, ItemKind::Comment}, {"@", 3, 9, ItemKind::Symbol},
      {"*", 3, 11, ItemKind::Symbol},          {";", 3, 13, ItemKind::Symbol},
  };
  EXPECT_EQ(items.value(), expected);
  EXPECT_EQ(expected[2].display(), "comment \"/* b\\nc */\" at 2:3");
  EXPECT_EQ(comment_item("/*  x  \n\t y \n */", 4, 5), (Item{"/*  x\ny\n*/", 4, 5, ItemKind::Comment}));
}

// A text with its stretch marked by "{{" and "}}", which are not part of it.
struct Marked {
  std::string text;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  // Needs both marks, in order, since the results of find are used directly. The end is the
  // closing mark's place less the two bytes of "{{" removed before it: in "a;\n{{b = c; //
  // x}}\nd;" the marks are at 3 and 16, giving the half-open range 3 to 14.
  explicit Marked(std::string_view marked) {
    const std::size_t open = marked.find("{{");
    const std::size_t close = marked.find("}}");
    text = std::string(marked.substr(0, open)) + std::string(marked.substr(open + 2, close - open - 2)) +
           std::string(marked.substr(close + 2));
    start = static_cast<std::uint32_t>(open);
    end = static_cast<std::uint32_t>(close - 2);
  }
};

struct WithinCase {
  const char* name;
  std::string_view input;
  std::string_view output;
  // Empty when a token or an attached comment crosses a range's edge, so that the token lists
  // cannot tell.
  std::optional<bool> expected;
};

TEST(Verify, SameWithin) {
  const WithinCase cases[] = {
      {"same items, other blanks", "a;\n{{b = c; // x}}\nd;", "{{b  =  c;  // x}}\n", true},
      {"what lies outside is not compared", "// x\n{{b;}} c;", "{{b;}}\n", true},
      {"a comment moved past a token", "{{b = /* x */ c;}}", "{{b = c; /* x */}}", false},
      {"an item missing", "{{b; c;}}", "{{b;}}", false},
      {"@(*) as @*", "{{always @(*) a = b;}}", "{{always @* a = b;}}", true},
      {"a sized number crossing the end", "{{x = 8}} 'h ff;", "{{x = 8}}", std::nullopt},
      {"a sized number crossing the start", "x = 8 {{'h ff;}}", "{{'h ff;}}", std::nullopt},
      {"joined trailing comments crossing the end", "{{a; /* x */}} // y\n", "{{a; /* x */}}", std::nullopt},
      {"a comment trailing a token before", "a; {{/* x */ b;}}", "{{/* x */ b;}}", std::nullopt},
      {"a block comment crossing the start", "/* x {{*/ b;}}", "{{b;}}", std::nullopt},
  };
  for (const WithinCase& c : cases) {
    const Marked in(c.input);
    const Marked out(c.output);
    auto in_tokens = vlog_parser::lexer::tokenize(in.text);
    auto out_tokens = vlog_parser::lexer::tokenize(out.text);
    ASSERT_TRUE(in_tokens.ok() && out_tokens.ok()) << c.name;
    EXPECT_EQ(same_within({&in_tokens.value(), in.start, in.end}, {&out_tokens.value(), out.start, out.end}),
              c.expected)
        << c.name;
    // Where the lists tell, they tell what comparing the two slices finds.
    if (c.expected) {
      // Rows without an answer are left out because slices can mislead: cutting "x = 8 'h ff;"
      // before the "'h" leaves the same bytes on both sides, though the number began outside the
      // range.
      const bool sliced =
          verify_equivalence(std::string_view(in.text).substr(in.start, in.end - in.start),
                             std::string_view(out.text).substr(out.start, out.end - out.start))
              .ok();
      EXPECT_EQ(sliced, *c.expected) << c.name;
    }
  }
}

TEST(Verify, LineStartsInsideString) {
  const std::pair<std::string, std::vector<bool>> cases[] = {
      {"", {false, false}},
      {"a\nb", {false, false, false}},
      {"\"a\\\nb\"\nc", {false, true, false, false}},
      // A quote that no string closes on its line opens none.
      {"\"open", {false, false}},
      // A define's `"...`" is a string over the lines it continues; elsewhere
      // it is none, nor is a quote inside an escaped name.
      {"`define A `\"x \\\n  y`\"\n", {false, true, false, false}},
      {"`\"x \\\n  y`\"\n", {false, false, false, false}},
      {"\\a\"b c\nx", {false, false, false}},
      {"// \"\nx", {false, false, false}},
      {"/* \" */ \"a\\\n\"", {false, true, false}},
      {"\"a\\\"\\\nb\"", {false, true, false}},
      {"/* x\n\" */\n", {false, false, false, false}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(line_starts_inside_string(text), expected) << text;
}

}  // namespace verify_test
}  // namespace vlog_formatter::verify
