#include "vlog_parser/lexer/lexer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "vlog_parser/dump/token_dump.h"
#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/lexer/line_index.h"

namespace vlog_parser::lexer {
namespace lexer_test {

using token::TokenKind;

// "Kind:text" for every token but Eof, separated by single blanks.
std::string kinds_and_texts(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens.ok()) return "error " + tokens.error().display();
  std::string out;
  for (const token::Token& t : *tokens) {
    if (t.kind == TokenKind::Eof) break;
    if (!out.empty()) out += ' ';
    out += std::string(token::kind_name(t.kind)) + ":" + std::string(t.text);
  }
  return out;
}

std::string dump(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens.ok()) return "error " + tokens.error().display();
  return token::dump_tokens(*tokens);
}

TEST(Tokenize, SplitsTextIntoKindsAndTexts) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      // numbers
      {"4'b10x1 'hFF 'sd5 '0 '1 'x", "Number:4'b10x1 Number:'hFF Number:'sd5 Number:'0 Number:'1 Number:'x"},
      {"10ns 1.5 2e10 12_000 1.5e-3us 1step",
       "Number:10ns Number:1.5 Number:2e10 Number:12_000 "
       "Number:1.5e-3us Number:1step"},
      {"8 'hFF", "Number:8'hFF"},
      {"8'h FF", "Number:8'hFF"},
      {"8 \t'sh 1F;", "Number:8'sh1F Symbol:;"},
      {"3.e4", "Number:3 Symbol:. Ident:e4"},
      {"8'q", "Number:8 Symbol:' Ident:q"},
      {"'q", "Symbol:' Ident:q"},
      {"'b`W", "Number:'b Ident:`W"},
      {"2e+5 2e 2e-", "Number:2e+5 Number:2e Number:2e Symbol:-"},
      {"4'b?01_z", "Number:4'b?01_z"},
      // names
      {"$display $ $$x", "SystemIdent:$display Symbol:$ SystemIdent:$$x"},
      {"\\bus[0] x", "Ident:\\bus[0] Ident:x"},
      {"\\ x", "Ident:\\ Ident:x"},
      {"a$b _c module modulex", "Ident:a$b Ident:_c Keyword:module Ident:modulex"},
      {"bind new this null wait_order", "Ident:bind Ident:new Ident:this Ident:null Ident:wait_order"},
      // attributes and parentheses
      {"@(*)", "Symbol:@ Symbol:( Symbol:* Symbol:)"},
      {"@( * )", "Symbol:@ Symbol:( Symbol:* Symbol:)"},
      {"(* full_case *) case", "Attribute:(* full_case *) Keyword:case"},
      {"(* a,\n b *)", "Attribute:(* a,\n b *)"},
      // operators: longest match
      {"<<<= >>>= === !== ==? !=? <-> '{",
       "Symbol:<<<= Symbol:>>>= Symbol:=== Symbol:!== Symbol:==? "
       "Symbol:!=? Symbol:<-> Symbol:'{"},
      {"->>", "Symbol:-> Symbol:>"},
      {"|->", "Symbol:| Symbol:->"},
      {"a<=b", "Ident:a Symbol:<= Ident:b"},
      {"##1 ~^ ^~ ~& ~| :: +: -:",
       "Symbol:## Number:1 Symbol:~^ Symbol:^~ Symbol:~& Symbol:~| Symbol::: "
       "Symbol:+: Symbol:-:"},
      // strings
      {R"("a\"b" "c")", R"(StringLit:"a\"b" StringLit:"c")"},
      {"\"x\\\ny\"", "StringLit:\"x\\\ny\""},
      // directives and macro uses
      {"`timescale 1ns/1ps\nx", "Directive:`timescale 1ns/1ps Ident:x"},
      {"`define A 1 // c\nx", "Directive:`define A 1 Ident:x"},
      {"`define A \\\n  2 // kept\nx", "Directive:`define A \\\n  2 // kept Ident:x"},
      {"`define A \\  \r\n  2\nx", "Directive:`define A \\  \r\n  2 Ident:x"},
      {"`define A \\\n\nx", "Directive:`define A \\ Ident:x"},
      {"`define A \\\n  \t\nx", "Directive:`define A \\ Ident:x"},
      {"``define A", "Directive:``define A"},
      // A block comment in a define's body belongs to it; one that ends the line trails the directive.
      {"`define BAR(a) a /* c */ + 1\nx", "Directive:`define BAR(a) a /* c */ + 1 Ident:x"},
      {"`define A a /* x */ /* y */ b // c\nx", "Directive:`define A a /* x */ /* y */ b Ident:x"},
      {"`define W 8 /* bits */\nx", "Directive:`define W 8 Ident:x"},
      {"`define W 8 /* a */ /* b */ // c\r\nx", "Directive:`define W 8 Ident:x"},
      {"`define A a /* c */b\r\nx", "Directive:`define A a /* c */b Ident:x"},
      // A comment over lines continues the body only where each line ends in a backslash.
      {"`define A a /* x \\\n y */ + 1\nx", "Directive:`define A a /* x \\\n y */ + 1 Ident:x"},
      {"`define A a /* x\n y */ + 1\nx", "Directive:`define A a Symbol:+ Number:1 Ident:x"},
      {"`ifdef A /* c */ B\nx", "Directive:`ifdef A Ident:B Ident:x"},
      // A comment opener inside a string of the directive's line is the string's text.
      {"`define URL \"http://example.com/x\"\nx", "Directive:`define URL \"http://example.com/x\" Ident:x"},
      {"`define S $display(\"/* x\"); // c\nx", "Directive:`define S $display(\"/* x\"); Ident:x"},
      {"`define Q $display(`\"a//b`\"); // c\nx", "Directive:`define Q $display(`\"a//b`\"); Ident:x"},
      {"`define Q `\"a`\\`\"//b`\\`\"`\" // c\nx", "Directive:`define Q `\"a`\\`\"//b`\\`\"`\" Ident:x"},
      {"`include \"a//b.svh\" // c\nx", "Directive:`include \"a//b.svh\" Ident:x"},
      // Code after an include's file name on its line is the design's; blanks and comments trail the
      // directive.
      {"`include \"a.svh\" initial x", "Directive:`include \"a.svh\" Keyword:initial Ident:x"},
      {"`include <a.svh> a ia();", "Directive:`include <a.svh> Ident:a Ident:ia Symbol:( Symbol:) Symbol:;"},
      {"`include \"a.svh\"  \r\nx", "Directive:`include \"a.svh\" Ident:x"},
      {"`include \"a.svh\" /* c */ x", "Directive:`include \"a.svh\" Ident:x"},
      {"`include `F x\ny", "Directive:`include `F x Ident:y"},
      {"`include \"a.svh x\ny", "Directive:`include \"a.svh x Ident:y"},
      // So is code after any directive's own syntax: a condition's name, an `else` or `endif` word, the
      // arguments of the others; a define, or arguments not written as their syntax asks, take the line.
      {"`ifndef X int v = 7; `endif",
       "Directive:`ifndef X Keyword:int Ident:v Symbol:= Number:7 Symbol:; Directive:`endif"},
      {"`ifndef X `endif int v;", "Directive:`ifndef X Directive:`endif Keyword:int Ident:v Symbol:;"},
      {"`undef QQ int v;", "Directive:`undef QQ Keyword:int Ident:v Symbol:;"},
      {"begin `ifdef A x; `elsif B y; `else z; `endif end",
       "Keyword:begin Directive:`ifdef A Ident:x Symbol:; Directive:`elsif B Ident:y Symbol:; "
       "Directive:`else "
       "Ident:z Symbol:; Directive:`endif Keyword:end"},
      {"`ifdef \\X$ x", "Directive:`ifdef \\X$ Ident:x"},
      // A condition's or an undef's name may follow block comments and continued line breaks; a comment
      // after it stays the comment it is.
      {"`ifndef /* c */ X int v = 7; `endif",
       "Directive:`ifndef /* c */ X Keyword:int Ident:v Symbol:= Number:7 Symbol:; Directive:`endif"},
      {"`ifndef /* a\n b */ /**/X v;", "Directive:`ifndef /* a\n b */ /**/X Ident:v Symbol:;"},
      {"`ifndef \\\n X v;", "Directive:`ifndef \\\n X Ident:v Symbol:;"},
      {"`elsif /* c */ B y;", "Directive:`elsif /* c */ B Ident:y Symbol:;"},
      {"`undef /* c */ QQ int v;", "Directive:`undef /* c */ QQ Keyword:int Ident:v Symbol:;"},
      {"`ifdef /* c */ X // d\nx", "Directive:`ifdef /* c */ X Ident:x"},
      {"`ifdef /* c */ X\nx", "Directive:`ifdef /* c */ X Ident:x"},
      // So may a line comment and line breaks, as compilers read on to the name; where none follows the
      // directive ends on its line.
      {"`ifdef // c\n x y;", "Directive:`ifdef // c\n x Ident:y Symbol:;"},
      {"`undef\n\nQ", "Directive:`undef\n\nQ"},
      {"`ifdef // c\n`endif", "Directive:`ifdef Directive:`endif"},
      {"`timescale 1ns/1ps module m;", "Directive:`timescale 1ns/1ps Keyword:module Ident:m Symbol:;"},
      {"`timescale 10 ns / 1 ps x", "Directive:`timescale 10 ns / 1 ps Ident:x"},
      {"`default_nettype none module m;", "Directive:`default_nettype none Keyword:module Ident:m Symbol:;"},
      {"`resetall x", "Directive:`resetall Ident:x"},
      {"`begin_keywords \"1800-2017\" x", "Directive:`begin_keywords \"1800-2017\" Ident:x"},
      {"`line 3 \"a.sv\" 0 x", "Directive:`line 3 \"a.sv\" 0 Ident:x"},
      {"`define A 1 int v;", "Directive:`define A 1 int v;"},
      {"`pragma protect x", "Directive:`pragma protect x"},
      {"`timescale 1ns x", "Directive:`timescale 1ns x"},
      {"`ifdef X // c\nx", "Directive:`ifdef X Ident:x"},
      {"`ifdef X \r\nx", "Directive:`ifdef X Ident:x"},
      {"`ifdef X\rx", "Directive:`ifdef X Ident:x"},
      {"`ifdef X \\\ny", "Directive:`ifdef X \\\ny"},
      {"`define A a /* c */ \"//\" b // d\nx", "Directive:`define A a /* c */ \"//\" b Ident:x"},
      // A quote that opens no string on the line hides no comment.
      {"`define A \"a // c\nx", "Directive:`define A \"a Ident:x"},
      // A lone carriage return ends a line comment and a directive's line, as a line feed does.
      {"a // c\rb // d\r\nc", "Ident:a Ident:b Ident:c"},
      {"`define A 1\rx", "Directive:`define A 1 Ident:x"},
      {"`define A \\\r  2\rx", "Directive:`define A \\\r  2 Ident:x"},
      {"`M(a // )\r) x", "Ident:`M(a // )\r) Ident:x"},
      {"`define_x(1)", "Ident:`define_x(1)"},
      {"`M(a, (b), \")\") ;", "Ident:`M(a, (b), \")\") Symbol:;"},
      {"`M (a)", "Ident:`M Symbol:( Ident:a Symbol:)"},
      {"`M(a, /* ) */ b) x", "Ident:`M(a, /* ) */ b) Ident:x"},
      {"`M(a // )\n) x", "Ident:`M(a // )\n) Ident:x"},
      {"`M(a[)] x", "Ident:`M(a[)] Ident:x"},
      {"`__FILE__", "Ident:`__FILE__"},
      {"`", "Ident:`"},
      // non-ASCII inside strings, comments, attributes, directives and macro arguments
      {"\"\xC3\xA9\" (* \xC3\xA9 *) `define E \xC3\xA9\n`M(\xC3\xA9) // \xC3\xA9",
       "StringLit:\"\xC3\xA9\" Attribute:(* \xC3\xA9 *) Directive:`define E \xC3\xA9 Ident:`M(\xC3\xA9)"},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds_and_texts(c.text), c.expected) << "input: " << c.text;
}

TEST(Tokenize, ReportsTheFirstErrorWithItsPosition) {
  struct Case {
    std::string text, expected;
  };
  const std::string deep_macro = "`M(" + std::string(256, '(');
  const Case cases[] = {
      {"a \"abc", "1:7: unterminated string literal"},
      {"/* x\n y", "2:3: unterminated block comment"},
      {"(* x", "1:5: unterminated attribute (* ... *)"},
      {"`M(a,\n(b)", "2:4: unterminated macro call"},
      {"x\n " + deep_macro, "2:261: macro argument nesting too deep (limit 256)"},
      {"'s;", "1:3: expected number base after '"},
      {"'h;", "1:3: expected digits after number base"},
      {"8'h ;", "1:5: expected digits after number base"},
      {"8 'h;", "1:5: expected digits after number base"},  // the quote is lexed again alone
      {"a\fb", "1:2: unexpected character '\\u{c}'"},
      {"a\x7f", "1:2: unexpected character '\\u{7f}'"},
      {std::string("a\0", 2), "1:2: unexpected character '\\0'"},
      {"a \xEF\xBB\xBF", "1:3: byte order mark (U+FEFF) is only allowed at the start of the file"},
      {"wire caf\xC3\xA9;", "1:9: character '\xC3\xA9' (U+00E9) is not valid in Verilog source"},
      {"\xF0\x9F\x98\x80", "1:1: character '\xF0\x9F\x98\x80' (U+1F600) is not valid in Verilog source"},
      {"x \xC3", "1:3: character '\xEF\xBF\xBD' (U+FFFD) is not valid in Verilog source"},
      {"x \x80\x80", "1:3: character '\xEF\xBF\xBD' (U+FFFD) is not valid in Verilog source"},
      {"\"\\", "1:3: unterminated string literal"},
  };
  for (const Case& c : cases) {
    auto tokens = tokenize(c.text);
    ASSERT_FALSE(tokens.ok()) << "input: " << c.text;
    EXPECT_EQ(tokens.error().display(), c.expected) << "input: " << c.text;
  }
}

TEST(Tokenize, AcceptsMacroNestingUpToTheLimit) {
  const std::string text = "`M" + std::string(256, '(') + std::string(256, ')') + " x";
  EXPECT_EQ(kinds_and_texts(text), "Ident:`M" + std::string(256, '(') + std::string(256, ')') + " Ident:x");
}

TEST(Tokenize, EmptyTextAndByteOrderMark) {
  EXPECT_EQ(dump(""), "Eof 0..0 1:1 \"\"\n");
  EXPECT_EQ(dump("\xEF\xBB\xBF"), "Eof 3..3 1:4 \"\"\n");
  EXPECT_EQ(dump("\xEF\xBB\xBFx"), "Ident 3..4 1:4 \"x\"\nEof 4..4 1:5 \"\"\n");
}

TEST(Tokenize, AttachesCommentsToTheTokensTheyBelongTo) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"a // one\n/* two */ b",
       "Ident 0..1 1:1 \"a\"\n"
       "  trailing 2..8 1:3 \"// one\"\n"
       "  leading 9..18 2:1 \"/* two */\"\n"
       "Ident 19..20 2:11 \"b\"\n"
       "Eof 20..20 2:12 \"\"\n"},
      {"; /* x */ /* y */\n",
       "Symbol 0..1 1:1 \";\"\n"
       "  trailing 2..17 1:3 \"/* x */ /* y */\"\n"
       "Eof 18..18 2:1 \"\"\n"},
      {"// head\na\n\nb",
       "  leading 0..7 1:1 \"// head\"\n"
       "Ident 8..9 2:1 \"a\"\n"
       "Ident 11..12 4:1 blank \"b\"\n"
       "Eof 12..12 4:2 \"\"\n"},
      {"a\n\n// c1\n/* c2 */ // c3\nb",
       "Ident 0..1 1:1 \"a\"\n"
       "  leading 3..8 3:1 blank \"// c1\"\n"
       "  leading 9..17 4:1 \"/* c2 */\"\n"
       "  leading 18..23 4:10 \"// c3\"\n"
       "Ident 24..25 5:1 \"b\"\n"
       "Eof 25..25 5:2 \"\"\n"},
      {"`define A 1 // note  \nx",
       "Directive 0..11 1:1 \"`define A 1\"\n"
       "  trailing 12..19 1:13 \"// note\"\n"
       "Ident 22..23 2:1 \"x\"\n"
       "Eof 23..23 2:2 \"\"\n"},
      {"x // end\n// after",
       "Ident 0..1 1:1 \"x\"\n"
       "  trailing 2..8 1:3 \"// end\"\n"
       "  leading 9..17 2:1 \"// after\"\n"
       "Eof 17..17 2:9 \"\"\n"},
      {"a // c\rb // d\r\n",
       "Ident 0..1 1:1 \"a\"\n"
       "  trailing 2..6 1:3 \"// c\"\n"
       "Ident 7..8 1:8 \"b\"\n"
       "  trailing 9..13 1:10 \"// d\"\n"
       "Eof 15..15 2:1 \"\"\n"},
      {"x /* a */ /* b */ /* c */",
       "Ident 0..1 1:1 \"x\"\n"
       "  trailing 2..25 1:3 \"/* a */ /* b */ /* c */\"\n"
       "Eof 25..25 1:26 \"\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.text), c.expected) << "input: " << c.text;
}

// A comment opener inside a string of a directive's line ("http://", a
// path, a `"...`" a define writes, with the quotes it escapes) is the
// string's text: the directive runs on past it, and only a comment after
// the string trails the directive.
TEST(Tokenize, ADirectivesLineEndsAtACommentOutsideItsStrings) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"`define URL \"http://example.com/x\"\nx",
       "Directive 0..34 1:1 \"`define URL \\\"http://example.com/x\\\"\"\n"
       "Ident 35..36 2:1 \"x\"\n"
       "Eof 36..36 2:2 \"\"\n"},
      {"`include \"dir//f.svh\" // c\nx",
       "Directive 0..21 1:1 \"`include \\\"dir//f.svh\\\"\"\n"
       "  trailing 22..26 1:23 \"// c\"\n"
       "Ident 27..28 2:1 \"x\"\n"
       "Eof 28..28 2:2 \"\"\n"},
      {"`define Q `\"a`\\`\"//b`\\`\"`\" // c\nx",
       "Directive 0..26 1:1 \"`define Q `\\\"a`\\\\`\\\"//b`\\\\`\\\"`\\\"\"\n"
       "  trailing 27..31 1:28 \"// c\"\n"
       "Ident 32..33 2:1 \"x\"\n"
       "Eof 33..33 2:2 \"\"\n"},
      {"`define P(v) $display(`\"v//b /* c */`\"); /* d */\nx",
       "Directive 0..40 1:1 \"`define P(v) $display(`\\\"v//b /* c */`\\\");\"\n"
       "  trailing 41..48 1:42 \"/* d */\"\n"
       "Ident 49..50 2:1 \"x\"\n"
       "Eof 50..50 2:2 \"\"\n"},
      // A quote that no string closes on the line opens none.
      {"`define A \"a // c\nx",
       "Directive 0..12 1:1 \"`define A \\\"a\"\n"
       "  trailing 13..17 1:14 \"// c\"\n"
       "Ident 18..19 2:1 \"x\"\n"
       "Eof 19..19 2:2 \"\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.text), c.expected) << "input: " << c.text;
}

// Tokens with their offsets, blank-line flags and comments, lines and
// columns left out.
std::string attachment(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens.ok()) return "error " + tokens.error().display();
  std::string out;
  auto comment = [&](std::string_view role, const token::Comment& c) {
    out += "  " + std::string(role) + " " + std::to_string(c.start) + ".." + std::to_string(c.end) + " " +
           std::string(c.text) + (c.blank_before ? " blank" : "") + "\n";
  };
  for (const token::Token& t : *tokens) {
    for (const token::Comment& c : t.leading()) comment("leading", c);
    out += std::string(t.text) + " " + std::to_string(t.start) + (t.blank_before ? " blank" : "") + "\n";
    if (t.trailing() != nullptr) comment("trailing", *t.trailing());
  }
  return out;
}

// A lone "\r" breaks lines as "\n" does: comments after one lead the next
// token instead of trailing or joining the one before, and two make a blank line.
TEST(Tokenize, LoneCarriageReturnsBreakLinesAsLineFeedsDo) {
  const std::string texts[] = {
      "module m;\n  // first\n  // second\n  // third\n  wire w;\nendmodule\n",
      "a; // x\n// y\n\n\nb; /* c */ // d\n\n",
      "`define A 1 // c\n  // e\nx",
  };
  for (const std::string& lf : texts) {
    std::string cr = lf;
    for (char& c : cr) c = c == '\n' ? '\r' : c;
    EXPECT_EQ(attachment(cr), attachment(lf)) << lf;
  }
}

// A file of "//" lines ended by lone "\r"s, whose next line feed is far
// off or missing: each comment still ends at its own line end, whether a
// line feed comes later in the text or none does.
TEST(Tokenize, LoneCrCommentLinesEndAtTheirOwnLine) {
  std::string lf = "module m (input logic a, output logic b);\n";
  for (int i = 0; i < 4; ++i) lf += "  // note about the design, line\n";
  lf += "  assign b = a;\nendmodule\n";
  std::string cr = lf;
  for (char& c : cr) c = c == '\n' ? '\r' : c;
  std::string mixed = cr;  // a line feed after the second comment only
  mixed[mixed.find("line\r", mixed.find("line\r") + 1) + 4] = '\n';
  EXPECT_EQ(attachment(cr), attachment(lf));
  EXPECT_EQ(attachment(mixed), attachment(lf));
  auto tokens = tokenize(cr);
  ASSERT_TRUE(tokens.ok());
  const token::Token& assign = (*tokens)[tokens->size() - 7];
  ASSERT_EQ(assign.text, "assign");
  ASSERT_EQ(assign.leading().size(), 4u);
  for (const token::Comment& c : assign.leading()) EXPECT_EQ(c.text, "// note about the design, line");
}

TEST(Tokenize, KeepsBlanksOfSpacedNumbersInTheRangeOnly) {
  auto tokens = tokenize("x = 8 'h FF;");
  ASSERT_TRUE(tokens.ok());
  const token::Token& n = (*tokens)[2];
  EXPECT_EQ(n.text, "8'hFF");
  EXPECT_EQ(n.start, 4u);
  EXPECT_EQ(n.end, 11u);
}

TEST(Tokenize, TokensMoveWithTheirList) {
  auto tokens = tokenize("a /* x */ /* y */\n8 'hF");
  ASSERT_TRUE(tokens.ok());
  TokenList moved = std::move(*tokens);
  EXPECT_EQ(moved[0].trailing()->text, "/* x */ /* y */");
  EXPECT_EQ(moved[1].text, "8'hF");
}

TEST(Tokenize, MacroHelpers) {
  auto tokens = tokenize("`A `B(x) B");
  ASSERT_TRUE(tokens.ok());
  EXPECT_TRUE((*tokens)[0].is_macro());
  EXPECT_FALSE((*tokens)[0].has_macro_args());
  EXPECT_TRUE((*tokens)[1].has_macro_args());
  EXPECT_FALSE((*tokens)[2].is_macro());
}

TEST(Keywords, TableHas181DistinctWordsAllRecognised) {
  const auto words = token::keywords();
  ASSERT_EQ(words.size(), 181u);
  std::set<std::string_view> distinct(words.begin(), words.end());
  EXPECT_EQ(distinct.size(), 181u);
  for (std::string_view w : words) EXPECT_TRUE(token::is_keyword(w)) << w;
  for (std::string_view w : {"Module", "bind", "new", "a", "", "rtranif1x", "endinterfaces"}) {
    EXPECT_FALSE(token::is_keyword(w)) << w;
  }
  // Near misses of every keyword: one byte changed, added or dropped.
  for (std::string_view w : words) {
    std::string k(w);
    const std::string misses[] = {k + "x", k.substr(1), k.substr(0, k.size() - 1), "_" + k.substr(1),
                                  k.substr(0, k.size() - 1) + "Z"};
    for (const std::string& m : misses) EXPECT_EQ(token::is_keyword(m), distinct.count(m) == 1) << m;
  }
}

TEST(Keywords, NumbersSetsAndMaps) {
  const auto words = token::keywords();
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(token::keyword_number(words[i]), i) << words[i];
  EXPECT_EQ(token::keyword_number("modules"), token::kNotKeyword);

  constexpr token::KeywordSet kSet = {"wire", "end"};
  constexpr token::KeywordMap<int> kMap = {{"wire", 1}, {"end", 2}};
  auto tokens = tokenize("wire end begin \\wire endx");
  ASSERT_TRUE(tokens.ok());
  const struct {
    std::size_t index;
    bool in_set;
    std::optional<int> mapped;
  } cases[] = {
      {0, true, 1},
      {1, true, 2},
      {2, false, std::nullopt},  // keywords in and out
      {3, false, std::nullopt},  // an escaped identifier is no keyword
      {4, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const token::Token& t = (*tokens)[c.index];
    EXPECT_EQ(kSet.contains(t), c.in_set) << t.text;
    EXPECT_EQ(kMap.find(t), c.mapped) << t.text;
  }
  EXPECT_TRUE(kSet.contains(std::string_view("end")));
  EXPECT_FALSE(kSet.contains(std::string_view("ends")));
}

TEST(Tokenize, DenseTextGrowsTheListAndTrimsIt) {
  // Two tokens every three bytes: more than the list reserves for up front.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += i % 100 == 0 ? "a;/*c*/\n" : "a;";
  auto tokens = tokenize(text);
  ASSERT_TRUE(tokens.ok());
  ASSERT_EQ(tokens->size(), 10001u);
  std::size_t trailing = 0;
  for (std::size_t i = 0; i + 1 < tokens->size(); ++i) {
    const token::Token& t = (*tokens)[i];
    ASSERT_EQ(t.text, i % 2 == 0 ? "a" : ";") << i;
    ASSERT_TRUE(t.leading().empty()) << i;
    if (const token::Comment* c = t.trailing()) {
      ASSERT_EQ(c->text, "/*c*/") << i;
      ASSERT_EQ(c->start, t.end) << i;
      ++trailing;
    }
  }
  EXPECT_EQ(trailing, 50u);
  EXPECT_LE(tokens->memory_bytes(), tokens->size() * sizeof(token::Token) + 4096);
}

TEST(Tokenize, LinesAndColumnsAgreeWithTheLineIndex) {
  const std::string text =
      "\xEF\xBB\xBFmodule m; // c\r\n  `define A(x) \\\n   x+1\n  \"s\ntr\" (* at\n *) /* b\n */ y\n"
      "`M(1,\n 2) \xE2\x82\xAC\n";
  // The euro sign is invalid source; tokenize only the valid prefix.
  const std::string valid = text.substr(0, text.find("\xE2\x82\xAC"));
  auto tokens = tokenize(valid);
  ASSERT_TRUE(tokens.ok()) << tokens.error().display();
  const line_index::LineIndex index(valid);
  EXPECT_EQ(tokens->line_index().line_starts(), index.line_starts());
  for (const token::Token& t : *tokens) {
    for (const token::Comment& c : t.leading())
      EXPECT_EQ(index.line_col(c.start), std::make_pair(c.line, c.column));
  }
}

}  // namespace lexer_test
}  // namespace vlog_parser::lexer
