// Completion: the collector, the prefix searches, snippet templates, the
// context decision and whole requests over small projects on disk.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarvek_server/engines/completion_engine.h"
#include "tarvek_server/engines/completion_items.h"
#include "tarvek_server/engines/instantiation_items.h"
#include "tarvek_server/engines/templates.h"
#include "tarvek_server/project/candidates.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"
#include "vlog_parser/lexer/lexer.h"

namespace tarvek_server::completion {
namespace completion_test {

using json::Json;
using vlog_refactor::instantiate::Layout;

const protocol::Range kRange{{1, 2}, {1, 4}};

// --- Collector ------------------------------------------------------------------------------

TEST(Items, CapKeepsTheFirstAcceptedAndMarksTheAnswerIncomplete) {
  // The 513 offers run from w0 to w512. The cap of 512 keeps w0 to w511, and the refused last one
  // sets `isIncomplete`, which tells the editor to ask again as the user types.
  Items items(kRange);
  for (int k = 0; k < 513; ++k) items.simple(fmt::format("w{}", k), item_kind::kText, SortGroup::Word, "d");
  // `finish` is called on an rvalue: it uses up the collector, so it comes last.
  const Json list = std::move(items).finish();
  ASSERT_EQ(list["items"].size(), 512u);
  EXPECT_EQ(list["items"][511]["label"], "w511");
  EXPECT_TRUE(list["isIncomplete"].get<bool>());
}

TEST(Items, RepeatedLabelIsDroppedWithoutMarkingIncomplete) {
  Items items(kRange);
  // The first offer of a label decides its kind, detail and sort group. The keyword and the
  // ready-made item carry the same label and are dropped, whichever way they are added. The label
  // is still on offer, so the answer counts as complete.
  items.simple("clk", item_kind::kVariable, SortGroup::Scope, "logic clk;");
  items.simple("clk", item_kind::kKeyword, SortGroup::Keyword, "keyword");
  items.push(Json{{"label", "clk"}, {"kind", 9}});
  const Json list = std::move(items).finish();
  ASSERT_EQ(list["items"].size(), 1u);
  EXPECT_FALSE(list["isIncomplete"].get<bool>());
  const Json want = Json::parse(R"({"label":"clk","kind":6,"detail":"logic clk;","sortText":"1clk",
      "insertTextFormat":1,"textEdit":{"range":{"start":{"line":1,"character":2},
      "end":{"line":1,"character":4}},"newText":"clk"}})");
  EXPECT_EQ(list["items"][0], want);
}

// An empty collection becomes null, not a list with no items, which is why the helpers below test
// for null before they read `items`.
TEST(Items, NothingCollectedAnswersNull) { EXPECT_TRUE(Items(kRange).finish().is_null()); }

TEST(Items, PushedItemsObeyTheCapToo) {
  Items items(kRange);
  for (int k = 0; k < 512; ++k) items.simple(fmt::format("w{}", k), item_kind::kText, SortGroup::Word, "");
  // A refused item must not be remembered as seen, or `seen` would report a label the answer does
  // not contain.
  items.push(Json{{"label", "late"}});
  EXPECT_TRUE(items.incomplete());
  EXPECT_FALSE(items.seen("late"));
}

// Inside a placeholder an unescaped `}` would end the default early, and `$` or a backslash could
// be read as snippet syntax. With no text the colon is left out too, giving a bare tab stop.
TEST(SnippetPlaceholder, EscapesWhatTheEditorWouldRead) {
  const struct {
    std::uint32_t n;
    std::string text;
    std::string want;
  } cases[] = {
      {1, "", "${1}"},
      {2, "a}b", "${2:a\\}b}"},
      {3, "$x\\y", "${3:\\$x\\\\y}"},
      {4, "8'hFF", "${4:8'hFF}"},
      {5, "é", "${5:é}"},
  };
  for (const auto& c : cases) EXPECT_EQ(snippet_placeholder(c.n, c.text), c.want) << c.text;
}

// --- Prefix searches ------------------------------------------------------------------------

TEST(StartsWithIgnoreCase, FoldsAsciiLettersOnly) {
  // Bytes outside ASCII must match exactly, so `É` and `é` differ. `[` and `{`, like `@` and the
  // backtick, sit 0x20 apart, just as the two cases of a letter do, so folding by that bit alone
  // would wrongly match them.
  const struct {
    std::string text;
    std::string prefix;
    bool want;
  } cases[] = {
      {"Clock", "cl", true}, {"clk", "CL", true}, {"cl", "clk", false},    {"abc", "", true},
      {"", "", true},        {"Éa", "éa", false}, {"éa", "éA", true},      {"a_b", "A_", true},
      {"[x", "{", false},    {"@", "`", false},   {"data", "date", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(candidates::starts_with_ignore_case(c.text, c.prefix), c.want) << c.text << " / " << c.prefix;
  }
}

TEST(CandidateRuns, FindTheOneRunOfMatchesInTheSortedLists) {
  candidates::Candidates c;
  c.words = {"Addr", "addr_q", "Address", "b", "B_", "zeta"};
  // The search relies on this order: with `name_less`, names that share a prefix apart from case
  // stand together, here Addr, addr_q, Address, b, B_, zeta. Sorting by bytes alone would put `B_`
  // between `Address` and `addr_q` and break the run.
  std::sort(c.words.begin(), c.words.end(), candidates::name_less);
  c.macros = {{"WIDTH", "`define WIDTH"}, {"width_q", "`define width_q"}, {"X", "`define X"}};
  std::sort(c.macros.begin(), c.macros.end(),
            [](const auto& a, const auto& b) { return candidates::name_less(a.name, b.name); });
  const struct {
    std::string prefix;
    std::vector<std::string> want;
  } cases[] = {
      {"ADDR", {"Addr", "addr_q", "Address"}},
      {"", {"Addr", "addr_q", "Address", "b", "B_", "zeta"}},
      {"b", {"b", "B_"}},
      {"addre", {"Address"}},
      {"zz", {}},
      {"0", {}},
  };
  // `zz` falls behind the last word and `0` before the first, so the run has to come out empty at
  // both ends.
  for (const auto& k : cases) {
    const auto run = candidates::words(c, k.prefix);
    EXPECT_EQ(std::vector<std::string>(run.begin(), run.end()), k.want) << k.prefix;
  }
  std::vector<std::string> names;
  for (const auto& m : candidates::macros(c, "wid")) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"WIDTH", "width_q"}));
}

// --- Templates ------------------------------------------------------------------------------

const templates::Template& find(std::span<const templates::Template> table, std::string_view label) {
  for (const auto& t : table) {
    if (t.label == label) return t;
  }
  // Records a failure and goes on, so the function still has to return something; the first entry
  // serves, which needs a non-empty table.
  ADD_FAILURE() << label;
  return table.front();
}

TEST(Templates, RenderPlainAndSnippet) {
  using templates::Template;
  const Layout flat{"", "  "};
  // The indent belongs to the line the cursor is on. The first line of a template gets none, as
  // the cursor already stands there, and a later line gets the indent plus one unit for each
  // level: 4 + 2 = 6 spaces before `if (!rst_n)`.
  const Layout deep{"    ", "  "};
  // The reset template appears in both forms: the snippet writes `${2:rst_n}` once and then `$2`,
  // while plain text repeats the default and leaves an empty line where `$0` stood.
  const struct {
    const Template& t;
    Layout layout;
    bool snippet;
    std::string want;
  } cases[] = {
      {find(templates::verilog(), "for loop"), flat, false, "for (i = 0; i < N; i = i + 1) begin\n\nend"},
      {find(templates::common(), "case/endcase"), flat, false,
       "case (sel)\n  value: ;\n  default: ;\nendcase"},
      {find(templates::verilog(), "always @(posedge clk or negedge rst_n)"), deep, false,
       "always @(posedge clk or negedge rst_n) begin\n      if (!rst_n) begin\n        q <= 1'b0;\n"
       "      end else begin\n\n      end\n    end"},
      {find(templates::verilog(), "always @(posedge clk or negedge rst_n)"), deep, true,
       "always @(posedge ${1:clk} or negedge ${2:rst_n}) begin\n      if (!$2) begin\n        ${3:q} <= "
       "${4:1'b0};\n      end else begin\n        $0\n      end\n    end"},
      {find(templates::systemverilog(), "for loop"), flat, true,
       "for (int ${1:i} = 0; $1 < ${2:N}; $1++) begin\n  $0\nend"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Template::render(c.t.lines, c.layout, c.snippet), c.want) << c.t.label << " " << c.snippet;
  }
}

TEST(Templates, PlainRenderingOfOddPlaceholders) {
  const struct {
    std::string line;
    std::string want;
  } cases[] = {
      {"${1:a} $1 ${1} ${1:} ${+1}", "a a a a a"},     // repeats take the first default
      {"$2 ${2:b} $2", " b b"},                        // an unrecorded stop vanishes
      {"cost $ 5 ${x} ${3 $", "cost $ 5 ${x} ${3 $"},  // not tab stops: written unchanged
      {"${99999999999:v}", "${99999999999:v}"},        // does not fit 32 bits
      {"${1:a$2}", "a$2"},                             // a default is not scanned again
  };
  for (const auto& c : cases) {
    const templates::Line line{0, c.line};
    EXPECT_EQ(templates::Template::render(std::span(&line, 1), Layout{"", "  "}, false), c.want) << c.line;
  }
}

TEST(Templates, DialectByExtension) {
  using templates::Dialect;
  // The extension `sv` or `svh`, in upper or lower case, selects SystemVerilog; the other rows,
  // and a document without a path, fall back to Verilog. `/p/.sv` is a name that begins with a dot
  // and so has no extension.
  const struct {
    std::optional<std::string> path;
    Dialect want;
  } cases[] = {
      {"/p/top.SV", Dialect::SystemVerilog},
      {"/p/pkg.svh", Dialect::SystemVerilog},
      {"/p/a.b/top.sv", Dialect::SystemVerilog},
      {"/p/top.v", Dialect::Verilog},
      {"/p/defs.vh", Dialect::Verilog},
      {"/p/.sv", Dialect::Verilog},
      {"/p/top.sv.bak", Dialect::Verilog},
      {"/p/sv", Dialect::Verilog},
      {"/p/x.sv/", Dialect::Verilog},
      {std::nullopt, Dialect::Verilog},
  };
  for (const auto& c : cases) EXPECT_EQ(templates::dialect(c.path), c.want) << c.path.value_or("(none)");
}

// --- Context decision -----------------------------------------------------------------------

// The decision for a word at the "|" of `text`.
Context context_of(std::string text) {
  // The first bar marks the cursor, so a case cannot use `||` before it, and one must be present:
  // `erase` throws when nothing was found.
  const std::size_t at = text.find('|');
  text.erase(at, 1);
  const auto tokens = vlog_parser::lexer::tokenize(text);
  EXPECT_TRUE(static_cast<bool>(tokens)) << text;
  const auto start = static_cast<std::uint32_t>(at);
  // Looks for the newline before the cursor. At offset 0 the subtraction would wrap to the largest
  // value and search the whole text. In the first module case below the cursor is at 12 and the
  // newline at 9, so `before` is the two blanks at 10 and 11.
  const std::size_t nl = text.rfind('\n', at == 0 ? 0 : at - 1);
  const std::string_view before = std::string_view(text).substr(nl == std::string::npos ? 0 : nl + 1,
                                                                at - (nl == std::string::npos ? 0 : nl + 1));
  const bool line_start = before.find_first_not_of(" \t") == std::string_view::npos;
  // A plain text search: `end` or `else` anywhere on the line before the cursor counts, so `end |`
  // qualifies, and so would a line holding `endcase`.
  const bool else_pos = !line_start && (before.find("end") != std::string_view::npos ||
                                        before.find("else") != std::string_view::npos);
  return decide(tokens->tokens(), start, line_start, else_pos);
}

// No row wants both flags. Neither holds in port lists, expressions, directly inside `case`, or in
// `fork`. After a finished `begin ... end` on the same line the innermost block still open
// decides: inside `always` an `else` may follow, so it is a statement position, while after an
// `initial` block inside a generate block both flags are false.
TEST(Context, ModuleLevelStatementOrNeither) {
  const struct {
    std::string text;
    bool module_level;
    bool statement;
  } cases[] = {
      {"module m;\n  |\nendmodule\n", true, false},
      {"module m;\n  initial begin\n    |\n  end\nendmodule\n", false, true},
      {"module m;\n  always @(posedge c) begin\n    begin\n      |\n    end\n  end\nendmodule\n", false,
       true},
      {"module m;\n  generate if (c) begin\n    |\n  end endgenerate\nendmodule\n", true, false},
      {"module m;\n  sub u (\n    |\nendmodule\n", false, false},
      {"module m;\n  function f;\n    |\n  endfunction\nendmodule\n", false, true},
      {"module m;\n  task t;\n    begin\n      |\n    end\n  endtask\nendmodule\n", false, true},
      {"module m;\n  initial fork\n    |\n  join\nendmodule\n", false, false},
      {"module m;\n  always begin\n    if (a) begin\n    end |\n  end\nendmodule\n", false, true},
      {"module m;\n  assign x = |\nendmodule\n", false, false},
      {"|", false, false},
      {"class c;\n  |\nendclass\n", false, false},
      {"module m;\n  case (x)\n    |\n  endcase\nendmodule\n", false, false},
      // Procedural blocks inside generate blocks: the generate begin comes first.
      {"module m;\n  for (genvar i = 0; i < 4; i++) begin : g\n    always_ff @(posedge c) begin\n      |\n"
       "    end\n  end\nendmodule\n",
       false, true},
      {"module m;\n  if (P) begin\n    always_comb begin\n      if (a) begin\n        |\n      end\n"
       "    end\n  end\nendmodule\n",
       false, true},
      {"module m;\n  generate for (i = 0; i < 4; i = i + 1) begin\n    initial begin\n    end |\n  end\n"
       "  endgenerate\nendmodule\n",
       false, false},
      {"module m;\n  for (genvar i = 0; i < 4; i++) begin\n    always begin\n      if (a) begin\n      end "
       "|\n"
       "    end\n  end\nendmodule\n",
       false, true},
      {"module m;\n  for (genvar i = 0; i < 4; i++) begin\n    |\n  end\nendmodule\n", true, false},
      {"module m;\n  if (P) begin\n    always_ff @(posedge c) begin\n    end\n    |\n  end\nendmodule\n",
       true, false},
      {"module m;\n  if (P) begin\n    initial fork\n      |\n    join\n  end\nendmodule\n", false, false},
      // Procedural blocks whose begin has no procedure head of its own before
      // it, in generate regions without begin and at module level.
      {"module m;\n  for (genvar i = 0; i < 4; i++)\n    always_ff @(posedge c) if (a) x <= 1; else begin\n"
       "      |\n    end\nendmodule\n",
       false, true},
      {"module m;\n  if (P)\n    always_ff @(posedge c)\n      if (a) x <= 1;\n      else if (b) x <= 2;\n"
       "      else begin\n        |\n      end\nendmodule\n",
       false, true},
      {"module m;\n  if (P)\n    always_comb case (s)\n      0: y = 1;\n      1: begin\n        |\n"
       "      end\n    endcase\nendmodule\n",
       false, true},
      {"module m;\n  always_comb for (int i = 0; i < 4; i++) begin\n    |\n  end\nendmodule\n", false, true},
      // Generate constructs stay module level.
      {"module m;\n  if (P) begin\n  end else if (Q) begin\n  end else begin\n    |\n  end\nendmodule\n",
       true, false},
      {"module m;\n  always_comb y = 1;\n  if (P) assign x = 1;\n  else begin\n    |\n  end\nendmodule\n",
       true, false},
      {"module m;\n  case (P)\n    0: begin end\n    1: begin\n      |\n    end\n  endcase\nendmodule\n",
       false, false},
  };
  for (const auto& c : cases) {
    const Context got = context_of(c.text);
    EXPECT_EQ(got.module_level, c.module_level) << c.text;
    EXPECT_EQ(got.statement, c.statement) << c.text;
  }
}

// The fragments are only lexed, so they may be unfinished. A `begin` is procedural when it belongs
// to a statement under a procedure head, however many `if`, `else`, loops or case items lie
// between. A head whose statement has ended no longer counts: in `always_comb y = 1; if (p) begin
// end else begin` the `;` closes it, and the `else` belongs to an `if` outside. The `fork` of
// `wait fork;` opens no block.
TEST(Context, ProceduralBegins) {
  const struct {
    std::string text;  // the begin in question is the last one
    bool want;
  } cases[] = {
      {"always @(posedge c) begin", true},
      {"initial begin", true},
      {"always_comb begin", true},
      {"if (c) begin", false},
      {"x = 1; begin", false},
      {"begin", false},
      {"final if (a) begin", true},
      {"generate begin", false},
      {"end begin", false},
      {"always @(posedge c) if (a) x = 1; else begin", true},
      {"always @(posedge c) if (a) if (b) x = 1; else y = 1; else if (d) begin end else begin", true},
      {"initial if (a) begin end else @(e) begin", true},
      {"always_comb unique case (s) 0: x = 1; 1: begin end 2: if (a) x = 2; else begin", true},
      {"always_comb for (int i = 0; i < 2; i++) begin", true},
      {"always_comb while (a) begin", true},
      {"assert property (p) else begin", true},
      {"x = 1; if (a) y = 1; else begin", false},
      {"for (genvar i = 0; i < 2; i++) begin", false},
      {"case (p) 0: assign x = 1; 1: begin", false},
      {"always_comb y = 1; if (p) begin end else begin", false},
      {"always_comb y = 1; else begin", false},
      {"always_comb case (s) 0: wait fork; 1: begin", true},
  };
  for (const auto& c : cases) {
    const auto tokens = vlog_parser::lexer::tokenize(c.text);
    ASSERT_TRUE(static_cast<bool>(tokens)) << c.text;
    const auto start = static_cast<std::uint32_t>(c.text.rfind("begin"));
    EXPECT_EQ(is_procedural(tokens->tokens(), start), c.want) << c.text;
  }
}

// The first text is 10 bytes long, so the offset is its end. The indent runs from the last newline
// over the blanks, with the tab kept as it is, and ends at the offset if that comes first. The
// unit comes from the first argument: 4 gives four spaces, none gives two.
TEST(LayoutAt, IndentOfTheLineAndTheSettingsUnit) {
  EXPECT_EQ(layout_at(std::nullopt, "a\n \t  word", 10).indent, " \t  ");
  EXPECT_EQ(layout_at(std::nullopt, "a\n \t  word", 10).unit, "  ");
  EXPECT_EQ(layout_at(4, "    x", 2).indent, "  ");  // stops at the offset
  EXPECT_EQ(layout_at(4, "    x", 2).unit, "    ");
}

// --- Whole requests -------------------------------------------------------------------------

class Project {
 public:
  // Sets up a server on an in-memory connection with the temporary directory as its root. Tests
  // write their files first and call `index` afterwards, since files written later are not in the
  // index that was built.
  Project() {
    auto [connection, peer] = connection::Connection::memory();
    server_ =
        std::make_unique<server::Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
    server_->workspace.roots = {tree_.root()};
  }
  void write(const std::string& rel, const std::string& text) { tree_.write(rel, text); }
  void index() { server_->workspace.rebuild_index(); }
  server::Server& server() { return *server_; }
  std::string path(const std::string& rel) const { return tree_.path(rel); }

  // Opens `rel` with `text`, whose "|" marks the cursor (removed), and completes there.
  Json complete(const std::string& rel, std::string text, bool snippets = true) {
    const std::size_t at = text.find('|');
    text.erase(at, 1);
    const std::string u = *uri::path_to_uri(tree_.path(rel));
    // Opens the document or replaces its text; the file need not exist on disk. Documents stay
    // open between calls, so a later request sees the last text given for a path.
    server_->workspace.set_document(u, text);
    const state::Document* d = server_->workspace.document(u);
    // The cursor is a byte offset in the text, while the request needs a line and character, so
    // the document's own table converts it.
    auto outcome = server::handle_completion(server_->workspace, snippets,
                                             {{u}, d->positions().position(static_cast<std::uint32_t>(at))});
    EXPECT_TRUE(static_cast<bool>(outcome));
    return outcome ? *outcome : Json();
  }

 private:
  // Declared before the server, so it is destroyed after it and the directory outlives whatever
  // reads it.
  tarvek_testing::ProjectTree tree_;
  std::unique_ptr<server::Server> server_;
};

std::vector<std::string> labels(const Json& list) {
  std::vector<std::string> out;
  if (list.is_null()) return out;
  for (const Json& item : list["items"]) out.push_back(item["label"]);
  return out;
}

// The pointer reaches into `list`, so the answer must be kept in a variable while the item is
// used.
const Json* item_labelled(const Json& list, std::string_view label) {
  if (list.is_null()) return nullptr;
  for (const Json& item : list["items"]) {
    if (item["label"] == label) return &item;
  }
  return nullptr;
}

bool has(const Json& list, std::string_view label) { return item_labelled(list, label) != nullptr; }

// The cursor right after the last character of a line comment is still inside it, as more typing
// would extend it. After the end of a block comment or a closing quote it is outside, and an
// answer comes back.
TEST(Completion, NullInsideCommentsAndStrings) {
  Project p;
  p.index();
  const struct {
    std::string text;
    bool null;
  } cases[] = {
      {"module m; // a |b\nendmodule\n", true},
      {"module m; // note|\nendmodule\n", true},
      {"module m; /* a | */ endmodule\n", true},
      {"module m; /* a */|\nendmodule\n", false},
      {"module m; initial $display(\"x |\"); endmodule\n", true},
      {"module m; initial $display(\"x\")|; endmodule\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(p.complete("a.sv", c.text).is_null(), c.null) << c.text;
}

// After a backtick the answer holds macros alone, labelled with it. In the wire line the backtick
// is character 8 and the cursor 10, so the edit covers both typed characters; starting at the `W`
// would leave two backticks in the text.
TEST(Completion, AfterABacktickOnlyMacrosReplacingFromTheBacktick) {
  Project p;
  p.write("defs.svh", "`define WIDTH 8\n`define WRAP(a, b) a\n`define other 1\n");
  p.index();
  const Json list = p.complete("a.sv", "module m;\n  wire [`W| : 0] x;\nendmodule\n");
  EXPECT_EQ(labels(list), (std::vector<std::string>{"`WIDTH", "`WRAP"}));
  const Json& first = list["items"][0];
  EXPECT_EQ(first["detail"], "`define WIDTH");
  EXPECT_EQ(first["sortText"], "2`WIDTH");
  EXPECT_EQ(first["textEdit"]["range"], Json::parse(R"({"start":{"line":1,"character":8},
      "end":{"line":1,"character":10}})"));
}

// The first character of `sortText` is the group: 1 for names in scope, 2 for project definitions,
// 3 for templates, 4 for keywords, 5 for project words. The instantiations of group 0 belong to
// module level, and the cursor is inside `initial`.
TEST(Completion, GroupsInOrderAndEarlierLabelsHideLaterOnes) {
  Project p;
  // `wbus` and `wx` are used but not declared here, so they are mere project words. `wbus` is also
  // declared in top.v, and that declaration has to hide the word.
  p.write("pkg.sv",
          "package wpkg;\nendpackage\nmodule wleaf(input logic a);\n  initial wx = wbus;\nendmodule\n");
  p.index();
  const Json list =
      p.complete("top.v", "module top;\n  reg wbus;\n  initial begin\n    w|\n  end\nendmodule\n");
  std::vector<std::string> groups;
  // The items themselves must arrive in group order, not just carry sort texts that would put them
  // so.
  for (const Json& item : list["items"]) groups.push_back(item["sortText"].get<std::string>().substr(0, 1));
  EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end())) << list.dump(1);
  EXPECT_EQ(item_labelled(list, "wbus")->at("sortText"), "1wbus");
  EXPECT_EQ(item_labelled(list, "wbus")->at("detail"), "reg wbus;");
  EXPECT_EQ(item_labelled(list, "wpkg")->at("detail"), "package — pkg.sv");
  EXPECT_EQ(item_labelled(list, "wleaf")->at("sortText"), "2wleaf");  // not module level here
  EXPECT_EQ(item_labelled(list, "while begin/end")->at("sortText"), "3while begin/end");
  EXPECT_EQ(item_labelled(list, "wait")->at("sortText"), "4wait");
  EXPECT_EQ(item_labelled(list, "wx")->at("sortText"), "5wx");
  const std::vector<std::string> all = labels(list);
  EXPECT_EQ(std::count(all.begin(), all.end(), "wbus"), 1);  // a local symbol hides the project word
  EXPECT_TRUE(has(list, "wire name;"));                      // declarations fit anywhere
}

TEST(Completion, TemplatesFollowContextAndDialect) {
  Project p;
  p.index();
  const std::string module_level = "module m;\n  |\nendmodule\n";
  const auto at = [&](const std::string& word) {
    std::string text = module_level;
    text.insert(text.find('|'), word);
    return text;
  };
  // Picks the items of sort group 3, the templates, so that keywords and words with the same
  // prefix do not disturb the lists.
  const auto templates_of = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& item : list["items"]) {
      if (item["sortText"].get<std::string>()[0] == '3') out.push_back(item["label"]);
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(templates_of(p.complete("a.v", at("alw"))),
            (V{"always @(posedge clk)", "always @(posedge clk or negedge rst_n)", "always @(*)"}));
  // The extension chooses the table, not the text: for the same typed word a.v has no template,
  // while a.sv offers the `always_ff` and `always_comb` forms.
  EXPECT_EQ(templates_of(p.complete("a.v", at("always_"))), V{});
  EXPECT_EQ(templates_of(p.complete("a.sv", at("always_"))),
            (V{"always_ff @(posedge clk)", "always_ff with reset", "always_comb begin/end"}));
  EXPECT_EQ(templates_of(p.complete("a.v", at("reg"))), (V{"reg name;", "reg [N:0] name;"}));
  EXPECT_EQ(templates_of(p.complete("a.sv", at("reg"))), V{});
  EXPECT_EQ(templates_of(p.complete("a.sv", at("if"))), V{});  // statements only in procedural code
  EXPECT_EQ(templates_of(p.complete("a.sv", "module m;\n  initial begin\n    if|\n  end\nendmodule\n")),
            (V{"if begin/end", "if/else"}));
  // A document with a lone "\r" gets no items, whose edits would land on another line in Neovim.
  EXPECT_TRUE(p.complete("a.sv", "module m;\r  initial begin\r    if|\r  end\rendmodule\r").is_null());
  // The `else` templates fit here because an `end` stands before the word on its line. On the
  // right side of an assignment, `el` matches their prefix but not their place.
  EXPECT_EQ(templates_of(p.complete(
                "a.sv", "module m;\n  always begin\n    if (a) begin\n    end el|\n  end\nendmodule\n")),
            (V{"else if", "else begin/end"}));
  EXPECT_EQ(templates_of(p.complete("a.sv", "module m;\n  initial begin\n    x = el|\n  end\nendmodule\n")),
            V{});
  // Procedural blocks inside generate constructs, with and without a begin
  // of the construct's own.
  for (const std::string in_generate :
       {"module m;\n  for (genvar i = 0; i < 2; i++) begin : g\n    always_ff @(posedge clk) begin\n"
        "      |\n    end\n  end\nendmodule\n",
        "module m;\n  for (genvar i = 0; i < 2; i++)\n    always_ff @(posedge clk)\n      if (rst) q <= 0;\n"
        "      else begin\n        |\n      end\nendmodule\n",
        "module m;\n  if (P)\n    always_comb\n      unique case (s)\n        0: y = 0;\n        default: "
        "begin\n"
        "          |\n        end\n      endcase\nendmodule\n"}) {
    std::string typed = in_generate;
    EXPECT_EQ(templates_of(p.complete("a.sv", typed.insert(typed.find('|'), "if"))),
              (V{"if begin/end", "if/else"}))
        << in_generate;
    typed = in_generate;
    // Templates for whole `always` and `initial` blocks must not appear inside a procedure, though
    // those for `if` do.
    EXPECT_EQ(templates_of(p.complete("a.sv", typed.insert(typed.find('|'), "alw"))), V{}) << in_generate;
    typed = in_generate;
    EXPECT_EQ(templates_of(p.complete("a.sv", typed.insert(typed.find('|'), "ini"))), V{}) << in_generate;
  }
}

TEST(Completion, TemplateItemsAreLaidOutAtTheCursor) {
  Project p;
  p.index();
  const Json snippet = p.complete("a.v", "module m;\n  initial begin\n    whi|\n  end\nendmodule\n");
  const Json* item = item_labelled(snippet, "while begin/end");
  ASSERT_NE(item, nullptr);
  // `newText` is laid out for the cursor's four-space indent (4 + 2 = 6 spaces before `$0`), while
  // the documentation shows the same template with no indent and as plain text. `insertTextMode` 1
  // tells the editor to insert the text as it is; otherwise it could add the indent a second time.
  // The range covers the typed `whi`, characters 4 to 7.
  const Json want = Json::parse(R"({"label":"while begin/end","kind":15,
      "detail":"while loop with a begin/end body — template",
      "documentation":{"kind":"markdown","value":"```systemverilog\nwhile (cond) begin\n\nend\n```"},
      "sortText":"3while begin/end","filterText":"while","insertTextFormat":2,"insertTextMode":1,
      "textEdit":{"range":{"start":{"line":2,"character":4},"end":{"line":2,"character":7}},
      "newText":"while (${1:cond}) begin\n      $0\n    end"}})");
  EXPECT_EQ(*item, want);
  // Without snippets the format is 1, plain text, and the body line is left empty instead of
  // ending in blanks.
  const Json plain = p.complete("a.v", "module m;\n  initial begin\n    whi|\n  end\nendmodule\n", false);
  EXPECT_EQ(item_labelled(plain, "while begin/end")->at("insertTextFormat"), 1);
  EXPECT_EQ(item_labelled(plain, "while begin/end")->at("textEdit")["newText"],
            "while (cond) begin\n\n    end");
}

TEST(Completion, InstantiationItemsAtModuleLevel) {
  Project p;
  // Covers the cases an instantiation has to tell apart: a parameter with a default, one without,
  // a port whose name exists in top.v (`clk`) and ports whose names do not.
  p.write("fifo.v",
          "module fifo #(parameter WIDTH = 8, parameter DEPTH)\n"
          "  (input wire clk, input wire [WIDTH-1:0] din, output wire [WIDTH-1:0] dout);\nendmodule\n");
  p.write("empty.v", "module fifo_none;\nendmodule\n");
  p.write("esc.v", "module \\fifo_esc (input a);\nendmodule\n");
  p.index();
  const std::string text = "module top;\n  wire clk;\n  fif|\nendmodule\n";
  const Json list = p.complete("top.v", text);
  EXPECT_EQ(list["items"][0]["sortText"].get<std::string>()[0], '0');
  const Json* fifo = item_labelled(list, "fifo");
  ASSERT_NE(fifo, nullptr);
  EXPECT_EQ(fifo->at("detail"), "instantiate `fifo` — fifo.v");
  EXPECT_EQ(fifo->at("insertTextFormat"), 2);
  EXPECT_EQ(fifo->at("insertTextMode"), 1);
  EXPECT_EQ(fifo->at("filterText"), "fifo");
  EXPECT_EQ(fifo->at("sortText"), "0fifo");
  // Tab stops number what the user may still fill in: 1 and 2 the parameters, 3 the instance name,
  // 4 and 5 the unmatched ports. `clk` is connected to the wire of that name and takes no number.
  // `DEPTH` has no default, so its stop is empty.
  EXPECT_EQ(fifo->at("textEdit")["newText"],
            "fifo #(\n    .WIDTH(${1:8}),\n    .DEPTH(${2})\n  ) ${3:u_fifo} (\n    .clk(clk),\n"
            "    .din(${4:din}),\n    .dout(${5:dout})\n  );");
  EXPECT_EQ(fifo->at("documentation")["value"],
            "**Parameters**\n\n- `WIDTH` = `8`\n- `DEPTH` — no default\n\n**Ports**\n\n"
            "- `input wire clk` — connected, same name in scope\n- `input wire [WIDTH-1:0] din`\n"
            "- `output wire [WIDTH-1:0] dout`\n");
  EXPECT_EQ(item_labelled(list, "fifo_none")->at("documentation")["value"], "**Ports** — none\n");
  EXPECT_EQ(item_labelled(list, "fifo_none")->at("textEdit")["newText"], "fifo_none ${1:u_fifo_none} ();");

  const Json plain = p.complete("top.v", text, false);
  EXPECT_EQ(item_labelled(plain, "fifo")->at("insertTextFormat"), 1);
  EXPECT_EQ(item_labelled(plain, "fifo")->at("textEdit")["newText"],
            "fifo #(\n    .WIDTH(8),\n    .DEPTH()\n  ) u_fifo (\n    .clk(clk),\n    .din(din),\n"
            "    .dout(dout)\n  );");

  // The typed word has no backslash, yet it finds the escaped name, whose label keeps it. The item
  // is plain text although this request allows snippets.
  const Json esc_list = p.complete("top.v", "module top;\n  fifo_e|\nendmodule\n");
  const Json* escaped = item_labelled(esc_list, "\\fifo_esc");
  ASSERT_NE(escaped, nullptr);
  EXPECT_EQ(escaped->at("insertTextFormat"), 1);
  const std::string esc_text = escaped->at("textEdit")["newText"];
  // An escaped identifier runs to the next blank, so the space after it is part of the syntax;
  // without it the following characters would join the name.
  EXPECT_TRUE(esc_text.starts_with("\\fifo_esc ")) << esc_text;
  EXPECT_NE(esc_text.find(".a(a)"), std::string::npos) << esc_text;
}

// The text an editor inserts for `snippet` with every tab stop left at its
// default: "\\" escapes "$", "}" and "\\"; "${N:default}" records the
// default that a later "${N}" or "$N" repeats.
struct Expander {
  // `text` and `number` share `pos`, so a nested call for a default goes on where its caller
  // stopped and leaves `pos` after what it read.
  std::string_view snippet;
  std::size_t pos = 0;
  // Keyed by the digits as written. A stop with no recorded default reads as an empty string,
  // which is how `$0` vanishes.
  std::map<std::string, std::string> defaults;

  std::string number() {
    const std::size_t from = pos;
    while (pos < snippet.size() && std::isdigit(static_cast<unsigned char>(snippet[pos]))) ++pos;
    return std::string(snippet.substr(from, pos - from));
  }
  // Copies until the end or, when `in_field` is set, until the unescaped `}` that closes the
  // field. At top level a `}` is ordinary text.
  std::string text(bool in_field) {
    std::string out;
    while (pos < snippet.size()) {
      const char c = snippet[pos];
      // The zero stands in at the end of the view, so nothing is read past it, and it matches none
      // of the tests below.
      const char next = pos + 1 < snippet.size() ? snippet[pos + 1] : '\0';
      if (c == '\\' && (next == '$' || next == '}' || next == '\\')) {
        out += next;
        pos += 2;
      } else if (c == '}' && in_field) {
        ++pos;
        return out;
      } else if (c == '$' && next == '{') {
        pos += 2;
        const std::string n = number();
        if (pos < snippet.size() && snippet[pos] == ':') {
          ++pos;
          // Recurses because a default may contain escapes or stops of its own. For `${1:i} = 0;
          // $1` this stores `i` under `1`, the append below writes it, and the later `$1` finds it
          // again.
          defaults[n] = text(true);
        } else {
          ++pos;  // the closing brace
        }
        out += defaults[n];
      } else if (c == '$' && std::isdigit(static_cast<unsigned char>(next))) {
        ++pos;
        out += defaults[number()];
      } else {
        out += c;
        ++pos;
      }
    }
    return out;
  }
};

std::string expanded(std::string_view snippet) {
  Expander expander{snippet, 0, {}};
  return expander.text(false);
}

TEST(Completion, InstantiationSnippetsEscapeNamesAndValues) {
  Project p;
  // `$` is legal inside Verilog names, but a snippet would read `$x` or `$1` as a variable or a
  // tab stop. The value `{4{1'b1}}` brings closing braces into a default, and `$clog2(16)` a
  // dollar at the start of one.
  p.write(
      "dollar.sv",
      "module m$x #(parameter W$1 = 8, parameter logic [3:0] ON = {4{1'b1}}, parameter int D = $clog2(16))\n"
      "  (input logic c$k, input logic [W$1-1:0] d$i, output logic q);\nendmodule\n");
  p.index();
  const std::string text = "module top;\n  logic c$k;\n  m|\nendmodule\n";
  const Json snippets = p.complete("top.sv", text);
  const Json* snippet = item_labelled(snippets, "m$x");
  ASSERT_NE(snippet, nullptr);
  EXPECT_EQ(snippet->at("insertTextFormat"), 2);
  const std::string snippet_text = snippet->at("textEdit")["newText"];
  EXPECT_EQ(snippet_text,
            "m\\$x #(\n    .W\\$1(${1:8}),\n    .ON(${2:{4{1'b1\\}\\}}),\n    .D(${3:\\$clog2(16)})\n"
            "  ) ${4:u_m\\$x} (\n    .c\\$k(c\\$k),\n    .d\\$i(${5:d\\$i}),\n    .q(${6:q})\n  );");
  const Json plains = p.complete("top.sv", text, false);
  const Json* plain = item_labelled(plains, "m$x");
  ASSERT_NE(plain, nullptr);
  const std::string plain_text = plain->at("textEdit")["newText"];
  EXPECT_EQ(plain_text,
            "m$x #(\n    .W$1(8),\n    .ON({4{1'b1}}),\n    .D($clog2(16))\n  ) u_m$x (\n    .c$k(c$k),\n"
            "    .d$i(d$i),\n    .q(q)\n  );");
  EXPECT_EQ(expanded(snippet_text), plain_text);  // the editor inserts the plain text
}

TEST(Templates, SnippetsExpandToTheirPlainText) {
  const Layout layout{"  ", "  "};
  for (const auto table : {templates::common(), templates::verilog(), templates::systemverilog()}) {
    for (const templates::Template& t : table) {
      std::string from_snippet = expanded(templates::Template::render(t.lines, layout, true));
      std::string plain = templates::Template::render(t.lines, layout, false);
      // Plain text trims the blanks that end a line (where the final tab stop stood).
      const auto trimmed = [](std::string s) {
        std::string out;
        // Cuts one line after another off the front of `s`; what remains after the last newline is
        // added unchanged.
        for (std::size_t nl; (nl = s.find('\n')) != std::string::npos; s.erase(0, nl + 1)) {
          std::string line = s.substr(0, nl);
          while (!line.empty() && line.back() == ' ') line.pop_back();
          out += line + "\n";
        }
        return out + s;
      };
      EXPECT_EQ(trimmed(from_snippet), plain) << t.label;
    }
  }
}

TEST(Completion, InstantiationsSkipWhatCannotBePlannedAndCapAt64) {
  Project p;
  for (int k = 0; k < 70; ++k)
    p.write(fmt::format("m{:02}.v", k), fmt::format("module mod{:02};\nendmodule\n", k));
  p.write("twice_a.v", "module mod_twice;\nendmodule\n");
  p.write("twice_b.v", "module mod_twice;\nendmodule\n");
  p.write("gone.v", "module mod_gone;\nendmodule\n");
  p.write("few.v", "module few_a;\nendmodule\nmodule few_b;\nendmodule\n");
  p.index();
  // Removed after indexing, so the index still names the module but its text can no longer be
  // read.
  std::filesystem::remove(p.path("gone.v"));
  const std::string text = "module top;\n  |\nendmodule\n";
  const auto inst = [&](const std::string& word) {
    std::string t = text;
    t.insert(t.find('|'), word);
    const Json list = p.complete("top.v", t);
    std::vector<std::string> out;
    for (const Json& item : list["items"]) {
      if (item["sortText"].get<std::string>()[0] == '0') out.push_back(item["label"]);
    }
    return std::make_pair(out, list["isIncomplete"].get<bool>());
  };
  const auto [many, many_incomplete] = inst("mod");
  EXPECT_EQ(many.size(), 64u);  // mod00..mod63; mod_gone and mod_twice sort after them
  // 70 numbered modules match and 64 are offered, so the answer has to admit that there are more.
  EXPECT_TRUE(many_incomplete);
  const auto [two, two_incomplete] = inst("mod_");
  EXPECT_TRUE(two.empty());  // one unreadable, one declared twice
  // Skipping a module that cannot be instantiated is not the same as cutting the list short, so
  // the flag stays false.
  EXPECT_FALSE(two_incomplete);
  const auto [few, few_incomplete] = inst("few");
  EXPECT_EQ(few, (std::vector<std::string>{"few_a", "few_b"}));
  EXPECT_FALSE(few_incomplete);
}

TEST(Completion, PlansFollowTheDeclaringFilesOpenText) {
  Project p;
  p.write("leaf.v", "module leaf(input a);\nendmodule\n");
  p.index();
  const std::string text = "module top;\n  lea|\nendmodule\n";
  // The return type is deduced as a plain `Json`, so the value is copied out of the temporary
  // answer. The first item is the instantiation, whose group comes first.
  const auto inserted = [&] { return p.complete("top.v", text, false)["items"][0]["textEdit"]["newText"]; };
  EXPECT_EQ(inserted(), "leaf u_leaf (\n    .a(a)\n  );");
  // The editor's unsaved text of the declaring file wins over the disk, and
  // a plan kept from before is not reused for the changed text.
  p.complete("leaf.v", "module leaf(input a, output y);\nendmodule\n|");
  // The call above is there for its side effect: it opens leaf.v with a new text that is not on
  // disk. The added port `y` must show up without another `index`.
  EXPECT_EQ(inserted(), "leaf u_leaf (\n    .a(a),\n    .y(y)\n  );");
}

TEST(Completion, ProjectWordsAreTheSmallestInByteOrder) {
  Project p;
  // Words used, not declared, so that they are no workspace definitions.
  std::string words;
  // 7919 and 1200 have no common factor, so each number from 0 to 1199 occurs once, but scattered:
  // 0, 719, 238 and so on. An answer in file order would fail the comparison below.
  for (int k = 0; k < 1200; ++k) words += fmt::format("    y = zq{:04};\n", (k * 7919) % 1200);
  p.write("words.v", "module w;\n  initial begin\n" + words + "  end\nendmodule\n");
  p.index();
  // `zqB` and `Zq0001` are declared in the open document, so they are listed as local names and
  // not among the words. `zq` itself is just used there and does count as a word.
  const Json list = p.complete("top.v", "module top;\n  assign x = zq|;\n  wire zqB, Zq0001;\nendmodule\n");
  EXPECT_TRUE(list["isIncomplete"].get<bool>());
  std::vector<std::string> want = {"Zq0001", "zqB", "zq"};
  for (int k = 0; k < 1200; ++k) want.push_back(fmt::format("zq{:04}", k));
  // Plain byte order, not `name_less`: the upper-case `Zq0001` sorts before `zq`, and `zqB` after
  // `zq1199`.
  std::sort(want.begin(), want.end());
  want.erase(std::unique(want.begin(), want.end()), want.end());
  // Local symbols come first, then the words of group "5" in byte order.
  std::vector<std::string> got;
  for (const Json& item : list["items"]) {
    if (item["sortText"].get<std::string>()[0] == '5') got.push_back(item["label"]);
  }
  std::vector<std::string> expected;
  for (const auto& w : want) {
    if (w != "zqB" && w != "Zq0001") expected.push_back(w);
  }
  // The cap cuts the words short at a length that depends on the other items, so the expectation
  // is cut to the same length. The total of 512 checked last keeps an empty answer from passing.
  expected.resize(got.size());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(list["items"].size(), 512u);
}

}  // namespace completion_test
}  // namespace tarvek_server::completion
