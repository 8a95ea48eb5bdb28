// The one reading of macro text: what it meets in a file's text or a
// definition's code, and where a definition's text ends.

#include "vlog_parser/lexer/macro_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::macro_text {
namespace macro_text_test {

// Each item as one word: `define:NAME` for a directive (its word alone when
// it names nothing), `NAME` for an invocation (`=NAME` where a parameter
// stands for it), `"` for a string, `/` for a comment; a `+` before it
// where it stands in a definition's text, a `'` where it stands between the
// quotes a definition writes, a `!` after it where compilers read it
// differently.
std::string read(std::string_view text, const defines::Define* d = nullptr) {
  std::string out;
  MacroText reading(text, d);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (!out.empty()) out += ' ';
    if (item->in_define) out += '+';
    if (item->quoted) out += '\'';
    switch (item->kind) {
      case MacroItem::Kind::Directive:
        out += std::string(item->word) + (item->name.empty() ? "" : ":" + std::string(item->name));
        break;
      case MacroItem::Kind::Invocation:
        out += (item->invoked.parameter ? "=" : "") + std::string(item->invoked.written);
        break;
      case MacroItem::Kind::String:
        out += '"';
        break;
      case MacroItem::Kind::Comment:
        out += '/';
        break;
    }
    if (item->disputed) out += '!';
  }
  return out;
}

TEST(MacroText, ItemsOfAText) {
  struct Case {
    std::string text;
    std::string items;
  };
  const Case cases[] = {
      // A string is text: no directive, no invocation in it.
      {"`define MSG initial $display(\"`define X\");\n`MSG\n", "define:MSG +\" MSG"},
      {"`define X\n`define MSG $display(\"`undef X\");\n`ifndef X\n", "define:X define:MSG +\" ifndef:X"},
      // A condition's or an undef's name may follow comments and line breaks, outside a definition.
      {"`ifndef /* c */ X\n`undef /**/ Y\n`elsif \\\n Z\n`ifdef // c\n W",
       "ifndef:X undef:Y elsif:Z ifdef:W"},
      {"`define M `ifdef\nW", "define:M +ifdef"},
      {"$display(\"`include \\\"a.svh\\\"\"); `include \"b.svh\"", "\" include \""},
      // A comment is text too.
      {"// `define X\n/* `A */ `B", "/ / B"},
      // A definition's text runs on over the lines a backslash continues,
      // whatever ends them.
      {"`define A x \\\n `B\n`C", "define:A +B C"},
      {"`define A x \\\r\n `B\r\n`C", "define:A +B C"},
      {"`define A x \\\r `B\r`C", "define:A +B C"},
      {"`define A x \\  \t\n `B\n`C", "define:A +B C"},
      // A line comment ends it at its line, a backslash after it aside; a
      // block comment over a line no backslash continues ends it there.
      {"`define A x // c \\\n `B", "define:A +/! B"},
      {"`define A x /* c \\\n c */ `B\n`C", "define:A +/ +B C"},
      {"`define A x /* c\n */ `B", "define:A +/ B"},
      // A definition in a definition's text opens no other.
      {"`define DEF_X `define X\n`Y", "define:DEF_X +define:X Y"},
      // A pasted name, names built by pasting after a directive's word, the
      // quotes a definition writes.
      {"`define S(n) `\"`P_``n`\"\n`undef W_``n\n`ifdef", "define:S +\" +'P_``n undef ifdef"},
      // A `"...`" a definition writes is a string before what it holds: a
      // comment opener or a quote inside is its text, an escaped quote stays
      // inside, and one its definition's text does not close is no string.
      {"`define Q `\"a//b \" `X /*`\" `Y // c\n`Z", "define:Q +\" +'X +Y +/ Z"},
      {"`define Q `\"a `\\`\"// `\\`\"`\" `Y\n`Z", "define:Q +\" +Y Z"},
      {"`define Q `\"a \\\n  // b`\"\n`Z", "define:Q +\" Z"},
      {"`define Q `\"a // b\n`Z`\"", "define:Q +/ Z"},
      {"`\"a // b`\"", "/"},
      // An escaped name's quote opens nothing; a backtick ends it.
      {"\\a\"b `FOO \"c\"", "FOO \""},
      // A quote whose line ends first opens nothing.
      {"x = \"open\n`NEXT", "NEXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.items) << c.text;
}

// Where compilers read a text differently the reading says so: a directive
// between the quotes a definition writes, a definition's line comment that
// a backslash ends with more on the next line. Nothing else is disputed.
TEST(MacroText, PlacesCompilersReadDifferently) {
  struct Case {
    std::string text;
    std::string items;
    bool code = false;  // read the code of the text's first definition
  };
  const Case cases[] = {
      {"`define MSG $display(`\"pre `define X`\");\n`MSG\n", "define:MSG +\" +'define:X! MSG"},
      {"`define X\n`define MSG $display(`\"pre `undef X`\");\n`ifndef X\n",
       "define:X define:MSG +\" +'undef:X! ifndef:X"},
      {"`define MSG(m) $display(`\"m `ifdef X`\");\n", "\" 'ifdef:X!", true},
      {"`define MSG $display(\"pre\"); // note \\\n`define X\n", "define:MSG +\" +/! define:X"},
      {"`define MSG 1 // note \\\r\n`define X\r\n", "define:MSG +/! define:X"},
      // A blank line after it, or none, continues nothing either way.
      {"`define MSG 1 // note \\\n  \n`define X\n", "define:MSG +/ define:X"},
      {"`define MSG 1 // note \\", "define:MSG +/"},
      {"// note \\\n`define X\n", "/ define:X"},
      // What a definition quotes ends with it; outside one the mark quotes nothing.
      {"`define A `\"x\n`define B\n", "define:A define:B"},
      {"x `\" `define Y", "define:Y"},
      // The escaped quote neither opens nor closes.
      {"`define A `\"a `\\`\" `B`\"\n`C", "define:A +\" +'B C"},
  };
  for (const Case& c : cases) {
    if (!c.code) {
      EXPECT_EQ(read(c.text), c.items) << c.text;
      continue;
    }
    const auto lexed = lexer::tokenize(c.text);
    ASSERT_TRUE(lexed) << c.text;
    const defines::DefineTable table = defines::collect_defines(lexed->tokens());
    ASSERT_FALSE(table.empty()) << c.text;
    EXPECT_EQ(read(table[0].code(), &table[0]), c.items) << c.text;
  }
}

// In a definition's code, a parameter's name invoked whole stands for what
// the parameter takes; a pasted piece or another name does not.
TEST(MacroText, ParametersInvokedAsTheWholeName) {
  const auto lexed = lexer::tokenize("`define CALL(K, L=DEF) `K `L `K``_x `KK\n");
  ASSERT_TRUE(lexed);
  const defines::DefineTable table = defines::collect_defines(lexed->tokens());
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(read(table[0].code(), &table[0]), "=K =L K``_x KK");
  EXPECT_EQ(read(table[0].code()), "K L K``_x KK");
}

}  // namespace macro_text_test
}  // namespace vlog_parser::macro_text
