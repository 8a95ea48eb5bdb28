/*
 * Tokenizes short Verilog snippets, passes the tokens to string_literals, and compares the source
 * text of the returned ranges with an expected string. The helper also checks the order of the
 * ranges while it cuts them out, so a row can fail on layout as well as on text. Rows depend on
 * exact quotes, tabs and line ends, since nothing is normalized.
 */
#include "vlog_parser/lexer/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::strings {
namespace strings_test {

// The text of each string literal, in brackets, joined by " ".
std::string describe(std::string_view text) {
  auto tokens = lexer::tokenize(text);
  // Expected values are either empty or start with "[", so a tokenizer failure can't match a row
  // and its message shows up in the mismatch.
  if (!tokens.ok()) return "error " + tokens.error().display();
  std::string out;
  std::uint32_t last_end = 0;
  for (const span::TextRange& r : string_literals(tokens->tokens())) {
    // Equality passes, so two literals may touch. The ASSERT_ forms can't be used here because
    // they need a function returning void.
    EXPECT_LE(last_end, r.start) << text;  // sorted and disjoint
    EXPECT_LT(r.start, r.end) << text;
    last_end = r.end;
    if (!out.empty()) out += " ";
    out += "[" + std::string(text.substr(r.start, r.end - r.start)) + "]";
  }
  return out;
}

TEST(StringLiterals, WhereverTheyStand) {
  struct Case {
    std::string name, text, expected;
  };
  const Case cases[] = {
      {"string tokens", "initial $display(\"a\", \"b\\\"c\");", "[\"a\"] [\"b\\\"c\"]"},
      {"none", "module m; wire w; endmodule", ""},
      {"a define's body", "`define MSG \"a\tb\" // \"not\"\n", "[\"a\tb\"]"},
      {"an escaped quote in a define", "`define Q \"x\\\"y\" z\n", "[\"x\\\"y\"]"},
      {"a parameter default", "`define F(a = \"d\") a\n", "[\"d\"]"},
      {"stringification", "`define S(x) `\"x\ty`\"\n", "[`\"x\ty`\"]"},
      {"an escaped quote in a stringification", "`define S(x) `\"a `\\`\"x`\\`\" b`\" c\n",
       "[`\"a `\\`\"x`\\`\" b`\"]"},
      {"a quote inside a stringification", "`define S `\"a \"b\" c`\" \"d\"\n", "[`\"a \"b\" c`\"] [\"d\"]"},
      {"continuation lines", "`define M(x) \\\n  $display(\"a\tb\", \\\n  `\"x`\")\nwire w;\n",
       "[\"a\tb\"] [`\"x`\"]"},
      {"a string continued over a line", "`define L \"a \\\n b\"\n", "[\"a \\\n b\"]"},
      {"comments in a define body", "`define C /* \"no\" */ \"yes\" \\\n // \"no\" \\\n \"also\"\n",
       "[\"yes\"] [\"also\"]"},
      {"an escaped identifier", "`define E \\a\"b  \"c\"\n", "[\"c\"]"},
      {"an unterminated string", "`define U \"abc\n", "[\"abc]"},
      {"an include", "`include \"file.svh\"\n", "[\"file.svh\"]"},
      {"no stringification outside a define", "`pragma p `\"a`\"\n", "[\"a`\"]"},
      {"macro arguments", "`uvm_info(\"e\tf\", $sformatf(\"%0d\", n), UVM_LOW)", "[\"e\tf\"] [\"%0d\"]"},
      {"nested macro uses", "`a(`b(\"x\"), \"y\")", "[\"x\"] [\"y\"]"},
      {"comments in macro arguments", "`a(/* \"no\" */ x, // \"no\"\n \"yes\")", "[\"yes\"]"},
      {"a macro use without arguments", "`a \"s\"", "[\"s\"]"},
      {"CRLF line ends", "`define M \\\r\n  \"a\tb\"\r\n`m(\"c\")\r\n", "[\"a\tb\"] [\"c\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.name;
}

}  // namespace strings_test
}  // namespace vlog_parser::strings
