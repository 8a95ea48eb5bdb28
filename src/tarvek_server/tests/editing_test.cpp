// The document-structure answers of open documents: the outline, folding
// ranges, selection chains, linked names, semantic tokens with their delta
// and range forms, and the scope pairs.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "memory_client.h"
#include "tarvek_server/features/document_symbols.h"
#include "tarvek_server/features/folding.h"
#include "tarvek_server/features/selection_ranges.h"
#include "tarvek_server/features/semantic_tokens.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "tarvek_server/transport/json_text.h"
#include "testing/corpus.h"

namespace tarvek_server::server {
namespace editing_test {

using json::Json;

constexpr std::string_view kUri = "file:///e/a.sv";

struct Fixture {
  std::unique_ptr<Server> server;

  explicit Fixture(std::string text) {
    auto [connection, peer] = connection::Connection::memory();
    server = std::make_unique<Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
    open(std::move(text));
  }
  void open(std::string text) { server->workspace.set_document(std::string(kUri), std::move(text)); }
  const state::Document& document() const { return *server->workspace.document(kUri); }
};

params::TextDocumentIdentifier doc(std::string_view uri = kUri) { return {std::string(uri)}; }

Json value(WrittenOutcome outcome) {
  EXPECT_TRUE(outcome.ok());
  return outcome ? memory_client::read_written(*outcome) : Json();
}

Json value(Outcome outcome) {
  EXPECT_TRUE(outcome.ok());
  return outcome ? *outcome : Json();
}

// The position of the `nth` occurrence of `word` in an ASCII `text`, moved by `shift` bytes.
convert::Position at(std::string_view text, std::string_view word, int nth = 0, std::uint32_t shift = 0) {
  std::size_t offset = text.find(word);
  for (int i = 0; i < nth && offset != std::string_view::npos; ++i) offset = text.find(word, offset + 1);
  EXPECT_NE(offset, std::string_view::npos) << word;
  offset += shift;
  const std::string_view before = text.substr(0, offset);
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return {static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n')),
          static_cast<std::uint32_t>(offset - line_start)};
}

std::string range_text(const Json& r) {
  return fmt::format("{}:{}-{}:{}", r["start"]["line"].get<int>(), r["start"]["character"].get<int>(),
                     r["end"]["line"].get<int>(), r["end"]["character"].get<int>());
}

// ---- Document symbols -------------------------------------------------------------------

// "name detail kind range sel" per symbol, children indented below it.
void outline(const Json& list, int depth, std::vector<std::string>& out) {
  for (const Json& s : list) {
    out.push_back(fmt::format("{:{}}{} {} {} {} {}", "", depth * 2, s["name"].get<std::string>(),
                              s["detail"].get<std::string>(), s["kind"].get<int>(), range_text(s["range"]),
                              range_text(s["selectionRange"])));
    if (s.contains("children")) {
      EXPECT_FALSE(s["children"].empty()) << "an empty children member";
      outline(s["children"], depth + 1, out);
    }
  }
}

TEST(DocumentSymbols, OutlineWithKindsAndNesting) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"// nothing declared\n", {}},
      {"module m(input a, output b);\n  wire w;\nendmodule\n",
       {"m module 5 0:0-2:9 0:7-0:8", "  a port 13 0:9-0:16 0:15-0:16", "  b port 13 0:18-0:26 0:25-0:26",
        "  w net 13 1:7-1:8 1:7-1:8"}},
      {"package p;\n  parameter int N = 1;\n  typedef enum {A} e_t;\n  function int f(int x); return x; "
       "endfunction\nendpackage\n",
       {"p package 3 0:0-4:10 0:8-0:9", "  N parameter 14 1:16-1:21 1:16-1:17",
        "  A enum variant 22 2:16-2:17 2:16-2:17", "  e_t type 26 2:2-2:23 2:19-2:22",
        "  f function 12 3:2-3:46 3:15-3:16", "    x argument 14 3:17-3:22 3:21-3:22"}},
      // A forward `typedef class` leaves the class its name and its members.
      {tarvek_testing::read(std::filesystem::path(TARVEK_FIXTURES_DIR) /
                            "rename/forward_typedef_class_method/p.sv"),
       {"p package 3 0:0-0:206 0:8-0:9", "  base class 5 0:31-0:110 0:37-0:41",
        "    l variable 13 0:48-0:49 0:48-0:49", "    area function 12 0:51-0:101 0:72-0:76",
        "  leaf class 5 0:111-0:195 0:117-0:121", "    area function 12 0:136-0:186 0:157-0:161"}},
      // Characters are UTF-16 units: the emoji is two of them and four bytes.
      {"/* \xF0\x9F\x98\x80 */ module m; endmodule\n", {"m module 5 0:9-0:28 0:16-0:17"}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    std::vector<std::string> got;
    const Json answer = value(handle_document_symbol(f.server->workspace, {doc()}));
    ASSERT_TRUE(answer.is_array()) << c.text;
    outline(answer, 0, got);
    EXPECT_EQ(got, c.want) << c.text;
  }
  Fixture f("module m; endmodule\n");
  EXPECT_TRUE(value(handle_document_symbol(f.server->workspace, {doc("file:///e/closed.sv")})).is_null());
}

TEST(DocumentSymbols, EveryKindHasItsProtocolKind) {
  using K = vlog_semantic::model::SymbolKind;
  const std::pair<K, int> cases[] = {
      {K::Module, 5},       {K::Package, 3},    {K::Port, 13},        {K::Net, 13},
      {K::Variable, 13},    {K::Parameter, 14}, {K::Genvar, 13},      {K::Type, 26},
      {K::EnumVariant, 22}, {K::Function, 12},  {K::Task, 12},        {K::Argument, 14},
      {K::Instance, 19},    {K::Block, 2},      {K::StructMember, 8}, {K::Class, 5},
  };
  for (const auto& [kind, want] : cases)
    EXPECT_EQ(symbols::protocol_kind(kind), want) << static_cast<int>(kind);
}

// Recorded ranges that a model of erroneous text can hold: a declaration
// range that misses its name, and a name that is missing.
TEST(DocumentSymbols, RangeHoldsTheNameAndNamelessSymbolsAreLeftOut) {
  Fixture f("module m;\n  wire w;\nendmodule\n");
  state::Document& d = f.server->workspace.documents.find(kUri)->second;
  auto& symbols = d.semantics.symbols;
  ASSERT_EQ(symbols.size(), 2u);
  symbols[0].range = {9, 30};  // after the name of `m`
  std::vector<std::string> got;
  outline(value(handle_document_symbol(f.server->workspace, {doc()})), 0, got);
  EXPECT_EQ(got, (std::vector<std::string>{"m module 5 0:7-0:8 0:7-0:8", "  w net 13 1:7-1:8 1:7-1:8"}));
  symbols[0].name_range = {7, 7};  // the module loses its name, and its subtree goes with it
  EXPECT_EQ(value(handle_document_symbol(f.server->workspace, {doc()})), Json::array());
}

// ---- Folding ranges ----------------------------------------------------------------------

TEST(FoldingRanges, KeywordPairsAndCommentsFoldOnTheirLines) {
  struct Case {
    std::string text;
    std::vector<std::string> want;  // "start-end kind"
  };
  const Case cases[] = {
      // Closer one line below: nothing; two lines below: a fold that keeps the closer visible.
      {"module m;\ninitial\nbegin\nend\nendmodule\n", {"0-3 region"}},
      {"module m;\ninitial\nbegin\nx = 1;\nend\nendmodule\n", {"0-4 region", "2-3 region"}},
      // A block comment folds through its own last line, leading or trailing; line comments never fold.
      {"/* a\nb\nc\nd */\nmodule m;\n// one\n// two\nendmodule\n", {"0-3 comment", "4-6 region"}},
      {"module m;\ninitial x = 1; /* a\nb */\nendmodule\n", {"0-2 region", "1-2 comment"}},
      // A keyword fold and a comment fold on the same lines: the keyword fold, added first, stays.
      {"module m; /* x\ny */\nendmodule\n", {"0-1 region"}},
      // Openers and closers sharing lines: one fold, the first pair's.
      {"module m; initial begin fork\nx = 1;\nx = 2;\njoin end\nendmodule\n", {"0-2 region", "0-3 region"}},
      // An unbalanced begin adds nothing; the pairs around it still fold.
      {"module m;\ninitial begin\nbegin\nx = 1;\nend\nendmodule\n", {"0-4 region", "2-3 region"}},
      // `wait fork` and `virtual interface` open nothing.
      {"module m;\ninitial begin\nwait fork;\nx = 1;\nend\nvirtual interface i v;\n\nendmodule\n",
       {"0-6 region", "1-3 region"}},
      // The end of text carries the last comments.
      {"module m;\nendmodule\n/* tail\n*/", {"2-3 comment"}},
      {"module m; \"unterminated\n\nendmodule\n", {}},
      // Lines as the protocol counts them: a lone "\r" ends one, as "\n" and "\r\n" do.
      {"module m;\rinitial\rbegin\rx = 1;\rend\rendmodule\r", {"0-4 region", "2-3 region"}},
      {"/* a\rb\r\nc */\nmodule m;\r\n// one\r// two\rendmodule", {"0-2 comment", "3-5 region"}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    std::vector<std::string> got;
    const Json answer = value(handle_folding_range(f.server->workspace, {doc()}));
    for (const Json& r : answer) {
      EXPECT_EQ(r.size(), 3u) << r.dump();
      got.push_back(fmt::format("{}-{} {}", r["startLine"].get<int>(), r["endLine"].get<int>(),
                                r["kind"].get<std::string>()));
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
  Fixture f("module m; endmodule\n");
  EXPECT_TRUE(value(handle_folding_range(f.server->workspace, {doc("file:///e/closed.sv")})).is_null());
}

// ---- Selection ranges ----------------------------------------------------------------------

// The chain of each answer, innermost first.
std::vector<std::vector<std::string>> chains(const Json& answer) {
  std::vector<std::vector<std::string>> out;
  for (const Json& node : answer) {
    std::vector<std::string> chain;
    for (const Json* n = &node; n != nullptr; n = n->contains("parent") ? &(*n)["parent"] : nullptr) {
      chain.push_back(range_text((*n)["range"]));
    }
    out.push_back(std::move(chain));
  }
  return out;
}

TEST(SelectionRanges, ChainsGrowFromTheTokenToTheWholeText) {
  const std::string text = "module m;\n  always @(posedge c) begin\n    q <= d;\n  end\nendmodule\n";
  Fixture f(text);
  params::SelectionRangeParams p{doc(), {at(text, "d;"), at(text, "q", 0, 1), at(text, "end", 0)}};
  const auto got = chains(value(handle_selection_range(f.server->workspace, p)));
  const std::vector<std::string> inside = {
      "2:9-2:10",  // the identifier
      "2:4-2:11",  // the assignment
      "1:22-3:5",  // the block, which is also its keyword pair
      "1:9-3:5",   // the event-controlled statement
      "1:2-3:5",   // the always item
      "0:0-4:9",   // the module
      "0:0-5:0",   // the whole text
  };
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], inside);
  // At the end of `q`, between it and the blank, the earlier token is taken.
  EXPECT_EQ(got[1].front(), "2:4-2:5");
  EXPECT_EQ(got[1].size(), inside.size());
  // On `end`: the token, then the block.
  EXPECT_EQ(got[2],
            (std::vector<std::string>{"3:2-3:5", "1:22-3:5", "1:9-3:5", "1:2-3:5", "0:0-4:9", "0:0-5:0"}));
}

TEST(SelectionRanges, OverlappingPairsAreSkippedAndEmptyTextsAnswerOneRange) {
  // The text does not parse, so only tokens, keyword pairs and the whole text count; the `fork`
  // pair overlaps the `begin` pair without holding it.
  const std::string text = "begin fork x end join";
  Fixture f(text);
  const auto got = chains(value(handle_selection_range(f.server->workspace, {doc(), {at(text, "x")}})));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].front(), "0:11-0:12");
  EXPECT_EQ(got[0].back(), "0:0-0:21");
  for (const auto& r : got[0]) EXPECT_NE(r, "0:6-0:21") << "the fork pair does not hold the begin pair";

  Fixture empty("");
  EXPECT_EQ(chains(value(handle_selection_range(empty.server->workspace, {doc(), {{0, 0}, {3, 1}}}))),
            (std::vector<std::vector<std::string>>{{"0:0-0:0"}, {"0:0-0:0"}}));
  EXPECT_TRUE(
      value(handle_selection_range(f.server->workspace, {doc("file:///e/closed.sv"), {{0, 0}}})).is_null());
}

TEST(SelectionRanges, UnboundedNestingIsCutToTheInnermostStepsAndTheWholeText) {
  // Keyword pairs of a text that does not parse nest as deep as it is written.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "begin ";
  text += "x";
  for (int i = 0; i < 20000; ++i) text += " end";
  Fixture f(text);
  const auto got = chains(value(handle_selection_range(f.server->workspace, {doc(), {at(text, "x")}})));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), selection::kMaxSteps);
  EXPECT_EQ(got[0].front(), "0:120000-0:120001");
  EXPECT_EQ(got[0].back(), fmt::format("0:0-0:{}", text.size()));
  // The answer is written without running deep.
  EXPECT_FALSE(
      json::write_text(value(handle_selection_range(f.server->workspace, {doc(), {at(text, "x")}}))).empty());
}

TEST(SelectionRanges, GenerateBranchesAndCaseItems) {
  const std::string text =
      "module m;\n  if (A) begin : a\n    wire x;\n  end else if (B) begin : b\n    wire y;\n  end\n"
      "  initial case (s)\n    1: z = 0;\n  endcase\nendmodule\n";
  Fixture f(text);
  params::SelectionRangeParams p{doc(), {at(text, "y;"), at(text, "z")}};
  const auto got = chains(value(handle_selection_range(f.server->workspace, p)));
  ASSERT_EQ(got.size(), 2u);
  // y: its token, its declaration, the else-if block, the generate-if item, the module, the text.
  EXPECT_EQ(got[0],
            (std::vector<std::string>{"4:9-4:10", "4:4-4:11", "3:18-5:5", "1:2-5:5", "0:0-9:9", "0:0-10:0"}));
  // z: token, assignment, case item, case statement, initial item, module, text.
  EXPECT_EQ(got[1], (std::vector<std::string>{"7:7-7:8", "7:7-7:13", "7:4-7:13", "6:10-8:9", "6:2-8:9",
                                              "0:0-9:9", "0:0-10:0"}));
}

// ---- Linked editing ranges -----------------------------------------------------------------

TEST(LinkedEditing, NameAndEndLabelGoTogether) {
  struct Case {
    std::string text;
    std::string word;  // the cursor is on this text's first occurrence (`nth`), moved by `shift`
    int nth;
    std::uint32_t shift;
    std::string want;  // "range range", or "null"
  };
  const std::string mod = "module top;\nendmodule : top\n";
  const Case cases[] = {
      {mod, "top", 0, 1, "0:7-0:10 1:12-1:15"},
      {mod, "top", 1, 0, "0:7-0:10 1:12-1:15"},
      {mod, "top", 0, 3, "0:7-0:10 1:12-1:15"},  // just after the name
      {"module top;\nendmodule\n", "top", 0, 0, "null"},
      {"module top;\nendmodule : other\n", "top", 0, 0, "null"},
      {"module m;\ninitial begin : outer\n  begin : inner\n  end : inner\nend : outer\nendmodule\n", "inner",
       1, 0, "2:10-2:15 3:8-3:13"},
      {"module m;\ninitial begin : outer\n  begin : inner\n  end : inner\nend : outer\nendmodule\n", "outer",
       0, 0, "1:16-1:21 4:6-4:11"},
      {"module m;\ninitial begin : b\nend\nendmodule\n", "b", 1, 0, "null"},
      {"module m;\ninitial lbl: begin\nend : lbl\nendmodule\n", "lbl", 0, 0, "1:8-1:11 2:6-2:9"},
      {"module m;\nif (A) begin : a\nend else if (B) begin : b\nend : b\nendmodule\n", ": b", 0, 2,
       "2:24-2:25 3:6-3:7"},
      {"module m;\ncovergroup cg;\nendgroup : cg\nendmodule\n", "cg", 0, 0, "null"},
      {"module a$b;\nendmodule : a$b\n", "a$b", 0, 0, "0:7-0:10 1:12-1:15"},
      {"class C;\n  task t; endtask : t\nendclass : C\n", "t", 1, 0, "1:7-1:8 1:20-1:21"},
      {"class C;\nendclass : C\n", "C", 1, 0, "0:6-0:7 1:11-1:12"},
      {"package p;\nendpackage : p\n", "p;", 0, 0, "0:8-0:9 1:13-1:14"},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    const Json answer =
        value(handle_linked_editing_range(f.server->workspace, {doc(), at(c.text, c.word, c.nth, c.shift)}));
    std::string got = "null";
    if (!answer.is_null()) {
      EXPECT_EQ(answer["wordPattern"], "^[A-Za-z_][A-Za-z0-9_$]*$");
      got = range_text(answer["ranges"][0]) + " " + range_text(answer["ranges"][1]);
    }
    EXPECT_EQ(got, c.want) << c.text << " at " << c.word;
  }
}

// ---- Scope pairs -------------------------------------------------------------------------------

TEST(ScopePairs, BeginAndForkPairsWithDepthAndTheUnmatched) {
  struct Case {
    std::string text;
    std::vector<std::string> pairs;  // "open close depth"
    std::vector<std::string> unmatched;
  };
  const Case cases[] = {
      {"module m;\ninitial begin\n  begin\n    fork\n    join\n  end\nend\nendmodule\n",
       {"1:8-1:13 6:0-6:3 0", "2:2-2:7 5:2-5:5 1", "3:4-3:8 4:4-4:8 2"},
       {}},
      {"module m;\ninitial begin\nend\nend\ninitial begin\n  wait fork;\n  disable fork;\nendmodule\n",
       {"1:8-1:13 2:0-2:3 0"},
       {"3:0-3:3", "4:8-4:13"}},
      {"module m;\ninitial case (x)\nendmodule\n", {}, {}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    const Json answer = value(handle_scope_pairs(f.server->workspace, {doc()}));
    std::vector<std::string> pairs;
    for (const Json& p : answer["pairs"]) {
      pairs.push_back(
          fmt::format("{} {} {}", range_text(p["open"]), range_text(p["close"]), p["depth"].get<int>()));
    }
    std::vector<std::string> unmatched;
    for (const Json& r : answer["unmatched"]) unmatched.push_back(range_text(r));
    EXPECT_EQ(pairs, c.pairs) << c.text;
    EXPECT_EQ(unmatched, c.unmatched) << c.text;
  }
  Fixture f("`bad\n\"");
  EXPECT_EQ(value(handle_scope_pairs(f.server->workspace, {doc()})),
            (Json{{"pairs", Json::array()}, {"unmatched", Json::array()}}));
  EXPECT_TRUE(value(handle_scope_pairs(f.server->workspace, {doc("file:///e/closed.sv")})).is_null());
}

// ---- Semantic tokens ---------------------------------------------------------------------------

// "line:start+length type" with "/d" for a declaration, then the covered text when the
// document is ASCII with "\n" line ends.
std::vector<std::string> rendered(const state::Document& d, bool with_text = true) {
  std::vector<std::string> lines;
  std::string_view rest = *d.text;
  for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1)) {
    lines.emplace_back(rest.substr(0, nl));
  }
  lines.emplace_back(rest);
  std::vector<std::string> out;
  for (const tokens::Absolute& t : tokens::absolute(d)) {
    std::string line = fmt::format("{}:{}+{} {}{}", t.line, t.start, t.length, t.token_type,
                                   t.modifiers == tokens::kDeclaration ? "/d" : "");
    if (with_text) line += " " + lines[t.line].substr(t.start, t.length);
    out.push_back(std::move(line));
  }
  return out;
}

TEST(SemanticTokens, TokensAreClassifiedByKindAndSymbol) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"module m(input a);\n  wire w = a;\n  sub u(.x(w));\n  initial $display(\"s\", 8'd1);\nendmodule\n",
       {"0:0+6 9 module", "0:7+1 1/d m", "0:9+5 9 input", "0:15+1 5/d a", "1:2+4 9 wire", "1:7+1 5/d w",
        "1:11+1 5 a", "2:2+3 5 sub", "2:6+1 5/d u", "2:9+1 5 x", "2:11+1 5 w", "3:2+7 9 initial",
        "3:10+8 7 $display", "3:19+3 11 \"s\"", "3:24+4 12 8'd1", "4:0+9 9 endmodule"}},
      {"package p;\n  parameter P = 1;\n  typedef enum {A} e_t;\n  typedef struct {int f;} s_t;\n"
       "  function int g(int x); return x + P; endfunction\n  task t; endtask\nendpackage\nclass C; "
       "endclass\n",
       {"0:0+7 9 package", "0:8+1 0/d p",      "1:2+9 9 parameter",     "1:12+1 4/d P",
        "1:16+1 12 1",     "2:2+7 9 typedef",  "2:10+4 9 enum",         "2:16+1 3/d A",
        "2:19+3 2/d e_t",  "3:2+7 9 typedef",  "3:10+6 9 struct",       "3:18+3 9 int",
        "3:22+1 6/d f",    "3:26+3 2/d s_t",   "4:2+8 9 function",      "4:11+3 9 int",
        "4:15+1 7/d g",    "4:17+3 9 int",     "4:21+1 4/d x",          "4:25+6 9 return",
        "4:32+1 4 x",      "4:36+1 4 P",       "4:39+11 9 endfunction", "5:2+4 9 task",
        "5:7+1 7/d t",     "5:10+7 9 endtask", "6:0+10 9 endpackage",   "7:0+5 9 class",
        "7:6+1 1/d C",     "7:9+8 9 endclass"}},
      // Comments and directives are cut at line feeds; empty pieces are dropped; a trailing
      // comment sorts after the token before it.
      {"/* a\n\n  b */\n`define W \\\n  1\nwire x; // t\n(* keep *) wire y = `F(1,\n  2);\n",
       {"0:0+4 10 /* a", "2:0+6 10   b */", "3:0+11 8 `define W \\", "4:0+3 8   1", "5:0+4 9 wire",
        "5:5+1 5/d x", "5:8+4 10 // t", "6:0+10 13 (* keep *)", "6:11+4 9 wire", "6:16+1 5/d y",
        "6:20+5 8 `F(1,", "7:0+4 8   2)"}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    EXPECT_EQ(rendered(f.document()), c.want) << c.text;
  }
}

TEST(SemanticTokens, ColumnsCountUtf16UnitsAndSkipCarriageReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"// \xC3\xA9\r\nmodule m; /* \xF0\x9F\x98\x80 */ endmodule\r\n",
       {"0:0+4 10", "1:0+6 9", "1:7+1 1/d", "1:10+8 10", "1:19+9 9"}},
      {"/* a\r\n\r\nb */ module m; endmodule", {"0:0+4 10", "2:0+4 10", "2:5+6 9", "2:12+1 1/d", "2:15+9 9"}},
      // A lone carriage return ends a line for the protocol.
      {"module m;\rwire w;\rendmodule", {"0:0+6 9", "0:7+1 1/d", "1:0+4 9", "1:5+1 5/d", "2:0+9 9"}},
      // Multi-line tokens are cut at lone carriage returns too, and a line comment ends at one.
      {"/* a\rbc\r\rd */ module m; // x\rendmodule",
       {"0:0+4 10", "1:0+2 10", "3:0+4 10", "3:5+6 9", "3:12+1 1/d", "3:15+4 10", "4:0+9 9"}},
      {"`define W \\\r  1\rwire x;", {"0:0+11 8", "1:0+3 8", "2:0+4 9", "2:5+1 5/d"}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text);
    EXPECT_EQ(rendered(f.document(), false), c.want) << c.text;
  }
}

// Applies a delta answer's edits to the numbers the client held.
std::vector<int> applied(std::vector<int> data, const Json& edits) {
  for (const Json& e : edits) {
    const auto start = data.begin() + e["start"].get<int>();
    data.erase(start, start + e["deleteCount"].get<int>());
    const auto inserted = e["data"].get<std::vector<int>>();
    data.insert(data.begin() + e["start"].get<int>(), inserted.begin(), inserted.end());
  }
  return data;
}

TEST(SemanticTokens, DeltasEditTheLastAnswer) {
  const std::string text = "module m;\n  wire a;\n  wire b;\n  assign a = b;\nendmodule\n";
  Fixture f(text);
  Server& s = *f.server;
  using Delta = params::SemanticTokensDeltaParams;
  const Json full = value(handle_semantic_tokens_full(s, {doc()}));
  EXPECT_EQ(full["resultId"], "1");
  const auto first = full["data"].get<std::vector<int>>();
  ASSERT_EQ(first.size() % 5, 0u);
  EXPECT_EQ(first,
            (std::vector<int>{0, 0, 6, 9, 0, 0, 7, 1, 1, 1, 1, 2, 4, 9, 0, 0, 5, 1, 5, 1, 1, 2, 4, 9, 0,
                              0, 5, 1, 5, 1, 1, 2, 6, 9, 0, 0, 7, 1, 5, 0, 0, 4, 1, 5, 0, 1, 0, 9, 9, 0}));

  // Nothing changed: no edit, and a new id.
  EXPECT_EQ(value(handle_semantic_tokens_delta(s, Delta{doc(), "1"})),
            (Json{{"resultId", "2"}, {"edits", Json::array()}}));

  // One line inserted in the middle: one edit in whole tokens that gives the new list.
  f.open("module m;\n  wire a;\n  wire c;\n  wire b;\n  assign a = b;\nendmodule\n");
  const Json delta = value(handle_semantic_tokens_delta(s, Delta{doc(), "2"}));
  EXPECT_EQ(delta["resultId"], "3");
  ASSERT_EQ(delta["edits"].size(), 1u);
  EXPECT_EQ(delta["edits"][0]["start"].get<int>() % 5, 0);
  EXPECT_EQ(delta["edits"][0]["deleteCount"].get<int>() % 5, 0);
  const auto now = value(handle_semantic_tokens_full(s, {doc()}))["data"].get<std::vector<int>>();
  EXPECT_EQ(applied(first, delta["edits"]), now);
  EXPECT_EQ(now.size(), first.size() + 10);
  EXPECT_EQ(s.tokens.at(std::string(kUri)).result_id, "4");

  // An id that is not the last one sent gets the full form.
  EXPECT_EQ(value(handle_semantic_tokens_delta(s, Delta{doc(), "3"})),
            (Json{{"resultId", "5"}, {"data", now}}));

  // A text that does not lex has no tokens: one edit deletes everything.
  f.open("module m; \"open\nendmodule\n");
  EXPECT_EQ(value(handle_semantic_tokens_delta(s, Delta{doc(), "5"})),
            (Json{{"resultId", "6"},
                  {"edits", {{{"start", 0}, {"deleteCount", now.size()}, {"data", Json::array()}}}}}));
  EXPECT_EQ(value(handle_semantic_tokens_full(s, {doc()})),
            (Json{{"resultId", "7"}, {"data", Json::array()}}));

  // Not open: null, and the memory is untouched.
  EXPECT_TRUE(value(handle_semantic_tokens_full(s, {doc("file:///e/closed.sv")})).is_null());
  EXPECT_TRUE(value(handle_semantic_tokens_delta(s, Delta{doc("file:///e/closed.sv"), "7"})).is_null());
  EXPECT_EQ(s.token_counter, 7u);
}

TEST(SemanticTokens, EditBetweenKeepsPrefixAndSuffixApart) {
  using T = SemanticToken;
  const T a{0, 0, 1, 5, 0}, b{0, 2, 1, 5, 0}, c{1, 0, 1, 9, 0};
  struct Case {
    std::vector<T> old, now;
    std::optional<std::array<std::uint32_t, 3>> want;  // start, delete count, inserted count
  };
  const Case cases[] = {
      {{a, b, c}, {a, b, c}, std::nullopt},
      {{a, a}, {a, a, a}, std::array<std::uint32_t, 3>{2, 0, 1}},  // the suffix never overlaps the prefix
      {{a, b, c}, {a, c}, std::array<std::uint32_t, 3>{1, 1, 0}},
      {{}, {a}, std::array<std::uint32_t, 3>{0, 0, 1}},
      {{a, b}, {}, std::array<std::uint32_t, 3>{0, 2, 0}},
      {{a, b, c}, {c, b, a}, std::array<std::uint32_t, 3>{0, 3, 3}},
  };
  for (const Case& k : cases) {
    const auto e = tokens::edit_between(k.old, k.now);
    ASSERT_EQ(e.has_value(), k.want.has_value()) << k.old.size() << " " << k.now.size();
    if (!e) continue;
    EXPECT_EQ(
        (std::array<std::uint32_t, 3>{e->start, e->delete_count, static_cast<std::uint32_t>(e->data.size())}),
        *k.want)
        << k.old.size() << " " << k.now.size();
  }
}

TEST(SemanticTokens, RangeKeepsTokensOverlappingIt) {
  const std::string text = "/* one\ntwo */ module m;\n  wire w;\nendmodule\n";
  Fixture f(text);
  const auto range = [&](convert::Position a, convert::Position b) {
    const Json answer = value(handle_semantic_tokens_range(f.server->workspace, {doc(), {a, b}}));
    EXPECT_FALSE(answer.contains("resultId"));
    return answer["data"].get<std::vector<int>>();
  };
  // Line 1 from its module keyword on: the comment piece that starts the line reaches into the
  // range and is kept; the one of line 0 is not.
  EXPECT_EQ(range({1, 3}, {2, 0}), (std::vector<int>{1, 0, 6, 10, 0, 0, 7, 6, 9, 0, 0, 7, 1, 1, 1}));
  EXPECT_EQ(range({2, 0}, {3, 0}), (std::vector<int>{2, 2, 4, 9, 0, 0, 5, 1, 5, 1}));
  EXPECT_EQ(range({2, 3}, {2, 3}), std::vector<int>{});
  EXPECT_EQ(range({2, 3}, {1, 0}), std::vector<int>{});
  EXPECT_EQ(f.server->token_counter, 0u);
  EXPECT_TRUE(
      value(handle_semantic_tokens_range(f.server->workspace, {doc("file:///e/closed.sv"), {{0, 0}, {1, 0}}}))
          .is_null());
}

}  // namespace editing_test
}  // namespace tarvek_server::server
