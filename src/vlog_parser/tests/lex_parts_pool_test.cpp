// A large text lexed in parts on a pool gives the tokens, comments, line
// starts and lexical error of the lexing in one piece, wherever the parts
// begin: inside comments, strings, directives, macro arguments or attributes
// that run over several lines, among comments waiting for their token, or in
// long stretches without a token.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "testing/corpus.h"
#include "testing/first_difference.h"
#include "testing/register_top.h"
#include "testing/synthetic.h"
#include "vlog_parser/dump/token_dump.h"
#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::lexer {
namespace lex_parts_test {

using tarvek_testing::first_difference;

std::string describe(const support::Result<TokenList, LexError>& tokens) {
  if (!tokens.ok()) return "error " + tokens.error().display() + "\n";
  std::string out = token::dump_tokens(tokens.value());
  for (const std::uint32_t start : tokens.value().line_index().line_starts())
    out += std::to_string(start) + " ";
  return out + "\nlength " + std::to_string(tokens.value().line_index().len()) + "\n";
}

// The lexing alone and on pools of 1, 3 and 7 workers; a failing row names its input.
void expect_same_on_pools(const std::string& text, const std::string& label) {
  const std::string alone = describe(tokenize(text));
  EXPECT_EQ(describe(tokenize(text, nullptr)), alone) << label << " without a pool";
  for (const unsigned workers : {1u, 3u, 7u}) {
    support::WorkerPool pool(workers);
    EXPECT_EQ(first_difference(describe(tokenize(text, &pool)), alone), "")
        << label << " with " << workers << " workers";
  }
}

// `count` copies of `unit`, each with "#" replaced by its number and followed
// by zero to six blank lines, so that the parts, which begin at the first
// line start after even shares of the text, begin at every line of a unit.
std::string repeated(const std::string& unit, int count) {
  std::string out;
  for (int n = 0; n < count; ++n) {
    out += tarvek_testing::synthetic_replace_all(unit, "#", std::to_string(n));
    out.append(static_cast<std::size_t>(n % 7), '\n');
  }
  return out;
}

// Texts whose lexing in parts is compared with the lexing in one piece, each
// a test of its own: they are made only when the test runs.
struct SameTokensCase {
  std::string label;
  std::string (*text)();
};

const std::string kModule =
    "module m#(input clk, output logic [7:0] q); // m#\n  assign q = 8 'h F# + 4'b1x0z;\nendmodule\n";

const std::vector<SameTokensCase>& same_tokens_cases() {
  static const std::vector<SameTokensCase> cases = {
      {"plain modules", [] { return repeated(kModule, 6000); }},
      {"block comments over many lines",
       [] {
         return repeated("/* a comment\n * of #\n *\n * lines */ wire w#; /* one\n more */\n" + kModule,
                         4000);
       }},
      {"strings over several lines",
       [] { return repeated("initial $display(\"a#\n  b \\\" c\n\n  d\");\n", 9000); }},
      {"directives continued over lines",
       [] {
         return repeated(
             "`define M#(x) \\\n  (x) + \\\n  # // not a comment\n`ifdef M#\n  wire w#;\n`endif // M#\n",
             6000);
       }},
      {"macro arguments over lines",
       [] { return repeated("  `M#(a,\n    \"b)\n\", /* c\n */ (d),\n  // e)\n  f) ;\n", 7000); }},
      {"attributes over lines",
       [] { return repeated("(* full_case,\n   parallel_case = #\n *) case (s) endcase\n", 9000); }},
      {"comments waiting for their token",
       [] {
         return repeated(
             "wire a#; // trails a#\n// leads b#\n\n// leads b# too\n/* and */ /* more */\n\n\nwire b#; "
             "/* t1 */ /* t2 */\n",
             6000);
       }},
      {"long stretches without tokens",
       [] {
         return repeated(kModule, 800) + repeated("// only a comment #\n", 12000) +
                std::string(200000, '\n') + repeated(kModule, 800) + "// the end\n/* really */\n";
       }},
      {"carriage returns and blanks",
       [] { return repeated("wire a#;\r\n  \t\r\n// c#\r\n\\esc# ;\r// d#\r\r\n", 12000); }},
      {"a byte-order mark and no final line feed",
       [] { return "\xEF\xBB\xBF" + repeated(kModule, 5000) + "wire last"; }},
      // Quotes and bad bytes inside comments: a part that begins inside one
      // fails where the lexing in one piece does not.
      {"quotes and bad bytes in comments",
       [] {
         return repeated("/* \" an odd quote\n \x0c a form feed\n \" `define X(\n */ wire w#;\n", 10000);
       }},
      {"an unterminated string near the end",
       [] { return repeated(kModule, 6000) + "initial $display(\"oops);\n" + kModule; }},
      {"an error at the start", [] { return "wire \x01;\n" + repeated(kModule, 6000); }},
      {"an unterminated comment in the middle",
       [] { return repeated(kModule, 3000) + "/* open\n" + repeated(kModule, 3000); }},
      {"a register top", [] { return tarvek_testing::register_top(400); }},
      {"too small for parts", [] { return repeated(kModule, 3); }},
  };
  return cases;
}

class SameTokens : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SameTokens, AsInOnePiece) {
  const SameTokensCase& c = same_tokens_cases()[GetParam()];
  expect_same_on_pools(c.text(), c.label);
}

INSTANTIATE_TEST_SUITE_P(LexInParts, SameTokens,
                         ::testing::Range<std::size_t>(0, same_tokens_cases().size()));

// The corpus's files joined into texts of a few hundred kilobytes each.
TEST(LexInParts, CorpusTextsAsInOnePiece) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  // Only texts that lex alone, so that an error does not hide the rest of a joined text.
  tarvek_testing::for_each_joined_text(
      files, 400u << 10, [](const std::string& text) { return tokenize(text).ok(); },
      [&](const std::string& text, const std::string& label) {
        expect_same_on_pools(text, label);
        return !HasFailure();  // one text says enough
      });
}

}  // namespace lex_parts_test
}  // namespace vlog_parser::lexer
