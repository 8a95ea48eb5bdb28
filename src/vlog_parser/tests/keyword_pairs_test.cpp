/*
 * Checks how block keywords are matched with their closers, from single lookups up to the messages
 * shown for missing ends. Most tests tokenize a short text with `lex` and hand the tokens to the
 * code under test; the table test renders the analysis through `dump`, so a whole result compares
 * as one string. The message tests start from either a real analysis or one filled in by hand,
 * which allows ties and empty partners that are hard to get from text. Tokens and the line index
 * refer to the source string, so each test keeps that string in a local variable for as long as
 * they are used.
 */
#include "vlog_parser/lexer/keyword_pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"

namespace vlog_parser::pairs {
namespace keyword_pairs_test {

using vlog_parser::lexer::TokenList;
using vlog_parser::line_index::LineIndex;
using vlog_parser::span::TextRange;

// The tokens view into `text`, which must outlive them.
TokenList lex(const std::string& text) {
  auto tokens = vlog_parser::lexer::tokenize(text);
  EXPECT_TRUE(tokens.ok()) << text;
  // A function that returns a value cannot use the fatal assertions, so a lexing failure is
  // recorded above and an empty list lets the caller carry on.
  return tokens.ok() ? std::move(tokens).value() : TokenList();
}

// "text@line:column" of a range, checked against the keyword it should hold.
std::string at(const std::string& text, const LineIndex& index, TextRange range) {
  // Offsets are byte positions with an exclusive end, while the printed line and column start at
  // 1: the range 6..9 of "begin end" prints as `end@1:7`.
  const auto [line, column] = index.line_col(range.start);
  return text.substr(range.start, range.end - range.start) + "@" + std::to_string(line) + ":" +
         std::to_string(column);
}

// One line per pair, unclosed opener and stray closer, in that order.
std::string dump(const std::string& text) {
  const TokenList tokens = lex(text);
  const ScopeAnalysis analysis = analyze(tokens.tokens());
  const LineIndex index(text);
  std::string out;
  for (const Pair& p : analysis.pairs) {
    // The opener is stored both as a word and as a range, and this verifies that they agree, which
    // the printed line alone would not show.
    EXPECT_EQ(text.substr(p.open.start, p.open.end - p.open.start), p.opener);
    out += "pair " + at(text, index, p.open) + " " + at(text, index, p.close) + " d" +
           std::to_string(p.depth) + "\n";
  }
  for (const Unmatched& u : analysis.unclosed)
    out += "unclosed " + at(text, index, u.range) + " -> " + std::string(u.partner) + "\n";
  for (const Unmatched& u : analysis.stray)
    out += "stray " + at(text, index, u.range) + " -> " + std::string(u.partner) + "\n";
  return out;
}

// Pairs are listed in the order of their openers, so an outer pair precedes the inner one that
// closed first. A closer looks past unrelated openers for its own: in begin, fork, end, join, the
// `end` reaches `begin` and drops `fork`, which is reported as unclosed, and the later `join` then
// finds nothing and is stray. Depth counts the openers still waiting below a pair, starting at 0.
TEST(ScopeAnalysis, Table) {
  struct Case {
    std::string text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"begin end", "pair begin@1:1 end@1:7 d0\n"},
      {"begin\n begin\n end\nend", "pair begin@1:1 end@4:1 d0\npair begin@2:2 end@3:2 d1\n"},
      {"begin\nfork\nend\njoin",
       "pair begin@1:1 end@3:1 d0\nunclosed fork@2:1 -> join\nstray join@4:1 -> fork\n"},
      {"begin\ncase (x)\nendcase\nend", "pair begin@1:1 end@4:1 d0\npair case@2:1 endcase@3:1 d1\n"},
      {"fork\n begin\n  fork\n  join_none\n end\njoin_any",
       "pair fork@1:1 join_any@6:1 d0\npair begin@2:2 end@5:2 d1\npair fork@3:3 join_none@4:3 d2\n"},
      {"casez (x)\nendcase\nrandcase\nendcase",
       "pair casez@1:1 endcase@2:1 d0\npair randcase@3:1 endcase@4:1 d0\n"},
      {"macromodule m;\nendmodule", "pair macromodule@1:1 endmodule@2:1 d0\n"},
      // Openers that open nothing.
      {"wait fork;\ndisable fork;", ""},
      {"assert property (a);\ncover sequence (b);", ""},
      {"property p;\nendproperty\nsequence s;\nendsequence",
       "pair property@1:1 endproperty@2:1 d0\npair sequence@3:1 endsequence@4:1 d0\n"},
      {"sequence", ""},  // followed only by the end of text
      {"extern function void f();\nfunction void g();\nendfunction",
       "pair function@2:1 endfunction@3:1 d0\n"},
      {"pure virtual task t();\nimport \"DPI-C\" function int f();\nexport \"DPI-C\" task e;", ""},
      {"typedef class c;\nclass c;\nendclass", "pair class@2:1 endclass@3:1 d0\n"},
      {"virtual interface bus vif;", ""},
      {"interface class ic;\nendclass", "pair class@1:11 endclass@2:1 d0\n"},
      {"module m(interface a, interface b);\nendmodule", "pair module@1:1 endmodule@2:1 d0\n"},
      {"default clocking cb;", ""},
      {"clocking cb @(posedge clk);\nendclocking", "pair clocking@1:1 endclocking@2:1 d0\n"},
      {"covergroup cg with function sample(bit x);\nendgroup", "pair covergroup@1:1 endgroup@2:1 d0\n"},
      // Unmatched keywords.
      {"endmodule", "stray endmodule@1:1 -> module\n"},
      {"endcase\njoin_any", "stray endcase@1:1 -> case\nstray join_any@2:1 -> fork\n"},
      {"module m;", "unclosed module@1:1 -> endmodule\n"},
      {"module m;\nfunction f;\nbegin\nendmodule",
       "pair module@1:1 endmodule@4:1 d0\nunclosed function@2:1 -> endfunction\nunclosed begin@3:1 -> end\n"},
      // A closer discards the frames above its opener, and their depth with them.
      {"begin\nfork\nend\nbegin\nend",
       "pair begin@1:1 end@3:1 d0\npair begin@4:1 end@5:1 d0\nunclosed fork@2:1 -> join\n"},
      // The discarded "begin" no longer counts, so the "end" after it closes nothing.
      {"fork\nbegin\njoin\nend",
       "pair fork@1:1 join@3:1 d0\nunclosed begin@2:1 -> end\nstray end@4:1 -> begin\n"},
      // Escaped identifiers and macro uses are identifiers, whatever they spell.
      {"\\begin  \\end  `end", ""},
      // Only ";" ends a suppression: a "module" after "typedef" stays suppressed.
      {"typedef module\nendmodule", "stray endmodule@2:1 -> module\n"},
  };
  // Printing the text in escaped form keeps line breaks visible as `\n` in a failure message.
  for (const Case& c : cases) EXPECT_EQ(dump(c.text), c.want) << "text=" << ::testing::PrintToString(c.text);
}

TEST(ScopeAnalysis, OpenerAndCloserLookups) {
  // `number` is the zero-based position in the rule table: `primitive` has 20, the last of 21
  // entries. Reordering the table would change these numbers.
  ASSERT_EQ(rules().size(), 21u);
  EXPECT_EQ(rules()[18].opener, "covergroup");
  EXPECT_EQ(opener_rule("fork")->number, 1u);
  EXPECT_EQ(opener_rule("primitive")->number, 20u);
  EXPECT_FALSE(opener_rule("end"));
  // Lookup is case-sensitive, as the language's keywords are.
  EXPECT_FALSE(opener_rule("Begin"));
  EXPECT_EQ(closer_keyword("join_none"), "join_none");
  EXPECT_EQ(closer_keyword("endgroup"), "endgroup");
  EXPECT_FALSE(closer_keyword("begin"));
  // Closers come from a fixed set and are not formed by putting "end" before the opener: a
  // `covergroup` is closed by `endgroup`.
  EXPECT_FALSE(closer_keyword("endcovergroup"));
}

TEST(ScopeAnalysis, OpensScopeAt) {
  struct Case {
    std::string text;
    std::size_t index;
    std::string want;  // the closers joined by ",", or "none"
  };
  // The function judges one token by its close neighbours, without the state that `analyze`
  // carries along. After `extern`, `function` therefore still reports its closer here, although
  // the table above expects no pair for it. Where the neighbours do decide, the rows vary them:
  // `clocking cb` opens a scope before `@` but not before `;`, and `property` needs a name after
  // it. An index past the last token gives no result instead of failing.
  const std::vector<Case> cases = {
      {"fork", 0, "join,join_any,join_none"},
      {"wait fork", 1, "none"},
      {"begin", 5, "none"},  // outside the list
      {"a", 0, "none"},
      {"extern function", 1, "endfunction"},  // no suppression here
      {"interface class", 0, "none"},
      {"clocking cb ;", 0, "none"},
      {"clocking cb @", 0, "endclocking"},
      {"property p", 0, "endproperty"},
      {"property (", 0, "none"},
  };
  for (const Case& c : cases) {
    const TokenList tokens = lex(c.text);
    const auto closers = opens_scope_at(tokens.tokens(), c.index);
    std::string got = "none";
    if (closers) {
      // The placeholder must go before joining, or "none" would become the first entry of the
      // list.
      got.clear();
      for (std::string_view closer : *closers) got += (got.empty() ? "" : ",") + std::string(closer);
    }
    EXPECT_EQ(got, c.want) << "text=" << ::testing::PrintToString(c.text) << " index=" << c.index;
  }
}

TEST(MissingEndDiagnostics, MessagesAndArticles) {
  // The final `end` matches the first `begin` and so discards `fork`, `module` and `interface`,
  // while `endcase` never had an opener. Findings follow source order, the article fits the
  // missing word ("a `join`", "an `endmodule`"), and a stray closer gets no question at all.
  const std::string text = "begin\nfork\nmodule m;\ninterface i;\nendcase\nend";
  const TokenList tokens = lex(text);
  const std::vector<PairingFinding> findings = missing_end_diagnostics(analyze(tokens.tokens()));
  std::vector<std::string> messages;
  for (const PairingFinding& f : findings) messages.push_back(f.message);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "`fork` has no matching `join` \u2014 is a `join` missing?",
                          "`module` has no matching `endmodule` \u2014 is an `endmodule` missing?",
                          "`interface` has no matching `endinterface` \u2014 is an `endinterface` missing?",
                          "`endcase` has no matching `case`",
                      }));
  EXPECT_EQ(findings[0].range, (TextRange{6, 10}));
}

TEST(MissingEndDiagnostics, OrderTiesEmptyPartnerAndCap) {
  ScopeAnalysis analysis;
  // The two lists must be merged by start offset: 5 (stray), 10 (unclosed), 10 (stray), 30, 40. An
  // empty partner is printed as empty quotes with the article "a".
  analysis.unclosed = {{"begin", "end", {10, 15}}, {"task", "endtask", {30, 34}}, {"x", "", {40, 41}}};
  analysis.stray = {{"end", "", {5, 8}}, {"endtask", "task", {10, 17}}};
  std::vector<std::string> messages;
  for (const PairingFinding& f : missing_end_diagnostics(analysis)) messages.push_back(f.message);
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "`end` has no matching ``",
                "`begin` has no matching `end` \u2014 is an `end` missing?",  // unclosed first on a tie
                "`endtask` has no matching `task`",
                "`task` has no matching `endtask` \u2014 is an `endtask` missing?",
                "`x` has no matching `` \u2014 is a `` missing?",
            }));

  ScopeAnalysis many;
  // Even offsets go to one list and odd offsets to the other, 13 and 12 entries.
  for (std::uint32_t i = 0; i < 25; ++i) {
    (i % 2 == 0 ? many.unclosed : many.stray).push_back({"x", "y", {i, i + 1}});
  }
  const std::vector<PairingFinding> kept = missing_end_diagnostics(many);
  ASSERT_EQ(kept.size(), kMaxPairingFindings);
  // Consecutive starts from 0 show that the limit applies after merging and keeps the earliest
  // findings. Cutting or appending the lists one after the other would leave gaps, since each
  // holds every second offset.
  for (std::uint32_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].range.start, i);
}

}  // namespace keyword_pairs_test
}  // namespace vlog_parser::pairs
