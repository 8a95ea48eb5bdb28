// A large file parsed in parts on a pool gives the tree and the diagnostics of
// the parse in one piece, whatever the pool and wherever the cuts fall.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "testing/corpus.h"
#include "testing/first_difference.h"
#include "testing/nesting.h"
#include "testing/register_top.h"
#include "testing/synthetic.h"
#include "vlog_parser/dump/dump.h"
#include "vlog_parser/parser/internal/body_starts.h"
#include "vlog_parser/parser/internal/part_starts.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_parser::parser {
namespace parse_parts_pool_test {

std::string describe(const TolerantParse& parse) {
  std::string out = dump::tree(parse.file);
  for (const ParseDiagnostic& d : parse.diagnostics) {
    out += "diag " + std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
           std::to_string(d.range.start) + ".." + std::to_string(d.range.end) + " " + d.message + "\n";
  }
  return out;
}

using tarvek_testing::first_difference;

// The parse alone and on pools of 1, 3 and 7 workers; a failing row names its input.
void expect_same_on_pools(const std::string& source, const std::string& label) {
  const auto text = std::make_shared<const std::string>(source);
  auto tokens = lexer::tokenize(*text);
  ASSERT_TRUE(tokens.ok()) << label;
  const std::string alone = describe(parse_tolerant(tokens.value(), text));
  for (const unsigned workers : {1u, 3u, 7u}) {
    support::WorkerPool pool(workers);
    EXPECT_EQ(first_difference(describe(parse_tolerant(tokens.value(), text, &pool)), alone), "")
        << label << " with " << workers << " workers";
  }
}

// `count` copies of `unit`, each with "#" replaced by its number and
// followed by zero to three declarations, so that the cuts, which fall at
// even shares of the tokens, land at every place in a unit.
std::string repeated_units(const std::string& unit, int count) {
  std::string out;
  for (int n = 0; n < count; ++n) {
    out += tarvek_testing::synthetic_replace_all(unit, "#", std::to_string(n));
    for (int k = 0; k < n % 4; ++k)
      out += "typedef logic [7:0] t" + std::to_string(n) + "_" + std::to_string(k) + ";\n";
  }
  return out;
}

// Units of some two hundred tokens: a few thousand make a text of many parts.
const std::string kModule =
    "module m# #(parameter int W = 8) (input logic clk, input logic [W-1:0] d, output logic [W-1:0] q);\n"
    "  logic [W-1:0] r; // the register\n"
    "  always_ff @(posedge clk) begin if (d == 0) r <= '0; else r <= r + d; end\n"
    "  assign q = r ^ {W{1'b1}};\n"
    "endmodule\n";

// Items of a design unit's body of some two hundred tokens, with comments,
// nestings of every kind that the cuts inside a body step over, and an
// `else` right after an item's end.
const std::string kBodyItems =
    "  // about r#\n"
    "  logic [7:0] r#; /* between */ wire w# = r#[0]; // after w#\n"
    "  always_ff @(posedge clk) begin : b# if (w#) r# <= '0; else r# <= r# + 1; end : b#\n"
    "  always_comb case (r#) 8'd0: x# = 1; default: x# = 0; endcase\n"
    "  always @(posedge clk) if (w#) x# <= 1; else x# <= 0;\n"
    "  if (P > #) begin : g# assign y# = r#; end else begin assign y# = '0; end\n"
    "  function automatic int f#(int a); return a + #; endfunction\n"
    "  task t#; fork #1; join_none wait fork; endtask\n"
    "  sub #(.W(#)) u# (.a(r#), .b(w#));\n"
    "  assert property (@(posedge clk) r# |-> w#) else $error(\"r#\");\n";

// One unit whose body is `count` copies of `items`, between `head` and `tail`.
std::string one_unit(const std::string& head, const std::string& items, int count, const std::string& tail) {
  return head + repeated_units(items, count) + tail;
}

// Texts whose parse in parts is compared with the parse in one piece, each a
// test of its own: their sources are made only when the test runs.
struct SameTreeCase {
  std::string label;
  std::string (*source)();
};

const std::vector<SameTreeCase>& same_tree_cases() {
  static const std::vector<SameTreeCase> cases = {
      {"modules", [] { return repeated_units(kModule, 3000); }},
      {"end labels and comments between units",
       [] {
         return repeated_units("// about m#\n/* and more */\n" + kModule.substr(0, kModule.size() - 1) +
                                   " : m# // the end of m#\n\n",
                               3000);
       }},
      // Every cut lands before a module declared inside another.
      {"nested modules",
       [] {
         return repeated_units("module o#; module i#; wire a; endmodule module j#; wire b; endmodule " +
                                   kModule + " endmodule\n",
                               1000);
       }},
      // Open conditional regions at every cut.
      {"conditional regions",
       [] { return repeated_units("`ifdef A#\n" + kModule + kModule + "`endif\n", 1500); }},
      // Items that do not parse, so that recovery skips ahead over what follows.
      {"syntax errors",
       [] {
         return repeated_units(kModule + "module bad#; wire w = ; always begin endmodule\n" +
                                   "module worse#; initial fork endmodule\n" + "endcase\n",
                               1200);
       }},
      // An unclosed covergroup runs through the next module to its `endgroup`,
      // so parts that start at that module are not kept.
      {"items running over cuts",
       [] {
         return repeated_units("module cg#; covergroup g; coverpoint x { bins b = {1}; endmodule\n" +
                                   tarvek_testing::synthetic_replace_all(kModule, " // the register", "") +
                                   "endgroup endmodule\n",
                               1500);
       }},
      {"dangling comments at the end",
       [] { return repeated_units(kModule, 3000) + "// the end\n/* really */\n"; }},
      {"too small for parts", [] { return repeated_units(kModule, 3); }},
      // One large unit: its body is read in parts.
      {"one large module",
       [] {
         return one_unit("module big #(parameter P = 4) (input clk);\n", kBodyItems, 1500,
                         "endmodule : big\n");
       }},
      {"one large interface",
       [] { return one_unit("interface big;\n", kBodyItems, 1500, "endinterface\n"); }},
      {"a register top", [] { return tarvek_testing::register_top(400); }},
      {"one large package with classes",
       [] {
         return one_unit(
             "package big;\n",
             "  typedef logic [#:0] t#;\n  class c#; extern function int g(); pure virtual task v();\n"
             "  virtual function int h(); return #; endfunction endclass\n"
             "  function int c#::g(); return #; endfunction\n  import \"DPI-C\" function int d#(int a);\n",
             3000, "endpackage\n");
       }},
      // Open conditional regions at cuts inside the body.
      {"conditional regions in one module",
       [] {
         return one_unit("module big;\n", "`ifdef A#\n" + kBodyItems + "`else\n  wire z#;\n`endif\n", 1200,
                         "endmodule\n");
       }},
      // Items that do not parse, and recovery that stops at a nesting's end.
      {"syntax errors in one module",
       [] {
         return one_unit("module big;\n", kBodyItems + "  wire e# = ;\n  assign = 1;\n  end\n  logic [ l#;\n",
                         1200, "endmodule\n");
       }},
      // A nesting left open runs over the cuts after it.
      {"an unclosed block in one module",
       [] {
         return one_unit("module big;\n", kBodyItems, 700, "  initial begin\n") +
                repeated_units(kBodyItems, 700) + "endmodule\n";
       }},
      {"a module body running to the end of the text",
       [] { return one_unit("module big;\n", kBodyItems, 1500, ""); }},
      // Modules declared inside the large one, and a second large one.
      {"nested modules in one module",
       [] {
         return one_unit("module big;\n", kBodyItems + "  module in#; wire a; endmodule\n", 1200,
                         "endmodule\n") +
                one_unit("module big2;\n", kBodyItems, 1200, "endmodule\n");
       }},
  };
  return cases;
}

class SameTree : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SameTree, AsInOnePiece) {
  const SameTreeCase& c = same_tree_cases()[GetParam()];
  expect_same_on_pools(c.source(), c.label);
}

INSTANTIATE_TEST_SUITE_P(ParseInParts, SameTree, ::testing::Range<std::size_t>(0, same_tree_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name = same_tree_cases()[info.param].label;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The part starts as a scan of the tokens in order finds them.
std::vector<std::size_t> starts_in_order(std::span<const token::Token> tokens, std::size_t threads) {
  std::vector<std::size_t> starts{0};
  const std::size_t wanted = std::min(threads * kPartsPerThread, tokens.size() / kMinPartTokens);
  if (wanted < 2) return starts;
  const std::size_t share = tokens.size() / wanted;
  const auto is = [&](std::size_t k, token::TokenKind kind, std::string_view text) {
    return tokens[k].kind == kind && tokens[k].text == text;
  };
  const auto ends_unit = [&](std::size_t k) {
    for (const char* end : {"endmodule", "endinterface", "endprogram", "endpackage", "endprimitive"}) {
      if (is(k, token::TokenKind::Keyword, end)) return true;
    }
    return false;
  };
  for (std::size_t i = share; i + 1 < tokens.size() && starts.size() < wanted; ++i) {
    if (i < starts.back() + share || is(i, token::TokenKind::Symbol, ":")) continue;
    if (ends_unit(i - 1) || (i >= 3 && tokens[i - 1].kind == token::TokenKind::Ident &&
                             is(i - 2, token::TokenKind::Symbol, ":") && ends_unit(i - 3))) {
      starts.push_back(i);
    }
  }
  return starts;
}

// The cuts looked for side by side on a pool are those of the scan in order.
TEST(ParseInParts, PartStartsAsScannedInOrder) {
  support::WorkerPool pool(3);
  std::size_t cut = 0;  // texts that get more than one part
  for (const SameTreeCase& c : same_tree_cases()) {
    const std::string text = c.source();
    auto tokens = lexer::tokenize(text);
    ASSERT_TRUE(tokens.ok()) << c.label;
    for (const std::size_t threads : {2u, 4u, 8u}) {
      const std::vector<std::size_t> want = starts_in_order(tokens.value().tokens(), threads);
      cut += want.size() > 1 ? 1 : 0;
      EXPECT_EQ(part_starts(tokens.value().tokens(), threads, &pool), want) << c.label << ", " << threads;
      EXPECT_EQ(part_starts(tokens.value().tokens(), threads, nullptr), want) << c.label << ", " << threads;
    }
  }
  EXPECT_GT(cut, 10u);
}

// The body starts scanned in runs side by side, each run from a guessed
// state, are those of the scan in order: runs start inside nestings,
// brackets and conditional regions, and between units.
TEST(ParseInParts, BodyStartsAsScannedInOrder) {
  std::size_t cut = 0;  // texts that get starts
  for (const SameTreeCase& c : same_tree_cases()) {
    const std::string text = c.source();
    auto tokens = lexer::tokenize(text);
    ASSERT_TRUE(tokens.ok()) << c.label;
    const std::span<const token::Token> list = tokens.value().tokens();
    for (const std::size_t share : {std::size_t{40}, list.size() / 16 + 1}) {
      const std::vector<std::size_t> want = body_starts(list, share, nullptr);
      cut += want.empty() ? 0 : 1;
      for (const unsigned workers : {1u, 3u, 7u}) {
        support::WorkerPool pool(workers);
        EXPECT_EQ(body_starts(list, share, &pool), want) << c.label << ", " << share << ", " << workers;
      }
    }
  }
  EXPECT_GT(cut, 10u);
}

// A nesting too deep for the parser in the middle of a text of many parts.
TEST(ParseInParts, NestingTooDeepInAPart) {
  const std::string deep = tarvek_testing::nested_sources(100)[0].text + "\n";
  expect_same_on_pools(repeated_units(kModule, 1500) + deep + repeated_units(kModule, 1500), "deep");
}

// The corpus's files joined into texts of a few hundred kilobytes each.
TEST(ParseInParts, CorpusTextsAsInOnePiece) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  // Only texts that lex alone, so the joined text lexes too.
  tarvek_testing::for_each_joined_text(
      files, 400u << 10, [](const std::string& text) { return lexer::tokenize(text).ok(); },
      [&](const std::string& text, const std::string& label) {
        expect_same_on_pools(text, label);
        return !HasFailure();  // one text says enough
      });
}

}  // namespace parse_parts_pool_test
}  // namespace vlog_parser::parser
