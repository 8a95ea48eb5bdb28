// Code actions, the port commands and the include updates of file renames,
// over small projects on disk, asked through the handlers.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "memory_client.h"
#include "project_server.h"
#include "tarvek_core/fs.h"
#include "tarvek_core/include_search.h"
#include "tarvek_server/features/file_renames.h"
#include "tarvek_server/features/port_commands.h"
#include "tarvek_server/project/sync.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace tarvek_server::server {
namespace actions_test {

using json::Json;

// These clients do not declare documentChanges: edits are written as the changes map.
constexpr protocol::EditShape kChanges = protocol::EditShape::Changes;

class Project : public ProjectServer {
 public:
  explicit Project(const protocol::ClientCapabilities& client = {}) : ProjectServer(client) {}
  using ProjectServer::ask;
  using ProjectServer::did_change;
  using ProjectServer::did_open;
  // Everything the server has sent the client so far, parsed.
  std::vector<Json> sent() { return memory_client::sent_json(peer_); }
  void write(const std::string& rel, const std::string& text) { tree_.write(rel, text); }
  // Points `rel` at `target` (relative to the link's folder), as `ln -sfn` does.
  void link(const std::string& target, const std::string& rel) {
    tree_.remove(rel);
    tree_.symlink(target, rel);
  }
  void index() { server_->workspace.rebuild_index(); }
  std::string open(const std::string& rel) {
    const std::string u = uri(rel);
    server_->workspace.set_document(u, *state::read_file(tree_.path(rel)));
    return u;
  }
  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  std::string path(const std::string& rel) const { return tree_.path(rel); }
  const std::string& root() const { return tree_.root(); }
  Server& server() { return *server_; }

  // The protocol position of the first `needle` of the file, moved by `shift` bytes.
  Json position(const std::string& rel, std::string_view needle, int shift = 0) const {
    const std::string text = *state::read_file(tree_.path(rel));
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    std::uint32_t line = 0;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    return {{"line", line}, {"character", static_cast<int>(at - line_start) + shift}};
  }
  // "file: line:col-line:col -> text" per edit, files relative to the root.
  std::vector<std::string> edits(const Json& workspace_edit) const {
    std::vector<std::string> out;
    const std::string prefix = *uri::path_to_uri(tree_.root()) + "/";
    for (const auto& [u, list] : workspace_edit["changes"].items()) {
      const std::string file = u.starts_with(prefix) ? u.substr(prefix.size()) : u;
      for (const Json& e : list) {
        const Json& r = e["range"];
        out.push_back(fmt::format("{} {}:{}-{}:{} -> {}", file, r["start"]["line"].get<int>(),
                                  r["start"]["character"].get<int>(), r["end"]["line"].get<int>(),
                                  r["end"]["character"].get<int>(), e["newText"].get<std::string>()));
      }
    }
    return out;
  }
};

Json ok(Outcome outcome) {
  EXPECT_TRUE(static_cast<bool>(outcome));
  return outcome ? *outcome : Json();
}

params::CodeActionParams action_params(const std::string& doc, std::uint32_t line0, std::uint32_t line1,
                                       std::optional<std::vector<std::string>> only = std::nullopt) {
  params::CodeActionParams p;
  p.text_document.uri = doc;
  p.range = {{line0, 0}, {line1, 1000}};
  p.only = std::move(only);
  return p;
}

std::vector<std::string> titles(const Json& actions) {
  std::vector<std::string> out;
  for (const Json& a : actions) out.push_back(a["title"].get<std::string>());
  return out;
}

// --- Code actions -------------------------------------------------------------------------

// Line 1 ends in two blanks, line 3 starts with a tab, lines 5 to 7 are fenced off.
constexpr std::string_view kLinted =
    "module m;\n"
    "  logic a;  \n"
    "  logic b;\n"
    "\tlogic c;\n"
    "  logic d;\n"
    "  // tarvek: off\n"
    "\tlogic e;\n"
    "  // tarvek: on\n"
    "endmodule\n";

TEST(CodeActions, QuickFixesInRangeAndFixAllOfTheWholeDocument) {
  Project p;
  p.write("m.sv", std::string(kLinted));
  p.index();
  const std::string doc = p.open("m.sv");

  const Json in_range = ok(handle_code_action(p.server(), action_params(doc, 1, 1)));
  ASSERT_EQ(titles(in_range),
            (std::vector<std::string>{"tarvek: no whitespace at the end of a line [no-trailing-whitespace]",
                                      "tarvek: fix all auto-fixable lint violations"}));
  const Json& fix = in_range[0];
  EXPECT_EQ(fix["kind"], "quickfix");
  EXPECT_EQ(fix["isPreferred"], true);
  ASSERT_EQ(fix["diagnostics"].size(), 1u);
  EXPECT_EQ(fix["diagnostics"][0]["code"], "no-trailing-whitespace");
  EXPECT_FALSE(fix.contains("command"));
  EXPECT_EQ(p.edits(fix["edit"]), (std::vector<std::string>{"m.sv 1:10-1:12 -> "}));

  // The tab inside the fenced lines is left alone by fix all.
  const Json& all = in_range[1];
  EXPECT_EQ(all["kind"], "source.fixAll.tarvek");
  EXPECT_FALSE(all.contains("isPreferred"));
  EXPECT_EQ(
      p.edits(all["edit"]),
      (std::vector<std::string>{"m.sv 0:0-9:0 -> module m;\n  logic a;\n  logic b;\n  logic c;\n"
                                "  logic d;\n  // tarvek: off\n\tlogic e;\n  // tarvek: on\nendmodule\n"}));

  // A range that ends where the finding starts still gets its fix; the fenced tab gets none.
  params::CodeActionParams touching = action_params(doc, 0, 1);
  touching.range.end = {1, 10};
  EXPECT_EQ(titles(ok(handle_code_action(p.server(), touching)))[0],
            "tarvek: no whitespace at the end of a line [no-trailing-whitespace]");
  EXPECT_EQ(titles(ok(handle_code_action(p.server(), action_params(doc, 6, 6)))),
            (std::vector<std::string>{"tarvek: fix all auto-fixable lint violations"}));
}

// Blanks after a backslash that ends a define's line: verilator ends the
// define there, iverilog and this lexer carry it on. Deleting them made
// verilator read `initial y = y + 10;` into the define (y=10 before, y=0
// after); the finding stays, with no quick fix, and fix all leaves them.
TEST(CodeActions, BlanksAfterADirectivesBackslashGetNoFix) {
  const std::string exact =
      "module bs;\n  int y = 0;\n  `define SET(v) v = 1; \\  \n  initial y = y + 10;\n  initial #1 "
      "$finish;\n  final $display(\"y=%0d\", y);\nendmodule\n";
  Project p;
  p.write("bs.sv", exact);
  // The same with a fixable blank on the line before.
  std::string beside = exact;
  beside.replace(beside.find("0;\n"), 3, "0; \n");
  p.write("beside.sv", beside);
  p.index();
  const std::string doc = p.open("bs.sv");
  EXPECT_EQ(titles(ok(handle_code_action(p.server(), action_params(doc, 0, 6)))), std::vector<std::string>{});
  const std::string other = p.open("beside.sv");
  const Json actions = ok(handle_code_action(p.server(), action_params(other, 1, 2)));
  ASSERT_EQ(titles(actions),
            (std::vector<std::string>{"tarvek: no whitespace at the end of a line [no-trailing-whitespace]",
                                      "tarvek: fix all auto-fixable lint violations"}));
  EXPECT_EQ(p.edits(actions[0]["edit"]), (std::vector<std::string>{"beside.sv 1:12-1:13 -> "}));
  EXPECT_EQ(p.edits(actions[1]["edit"]), (std::vector<std::string>{"beside.sv 0:0-7:0 -> " + exact}));
}

// The tab fixes leave the tabs inside strings alone, wherever the strings
// stand: a define's body and a macro use's arguments keep theirs.
TEST(CodeActions, TabFixesKeepTheTabsOfStringsInDefinesAndMacroArguments) {
  Project p;
  p.write("s.sv",
          "`define MSG \"a\tb\"\n"
          "module m;\n"
          "  initial `uvm_name(\"e\tf\");\n"
          "\tinitial `uvm_info(\"e\tf\", \"\",\tUVM_LOW)\n"
          "endmodule\n");
  p.index();
  const std::string doc = p.open("s.sv");
  EXPECT_EQ(titles(ok(handle_code_action(p.server(), action_params(doc, 0, 2)))),
            (std::vector<std::string>{"tarvek: fix all auto-fixable lint violations"}));
  const Json fixes = ok(handle_code_action(p.server(), action_params(doc, 3, 3)));
  ASSERT_EQ(titles(fixes).size(), 2u) << fixes.dump(1);
  EXPECT_EQ(p.edits(fixes[0]["edit"]),
            (std::vector<std::string>{"s.sv 3:0-3:1 ->   ", "s.sv 3:29-3:30 ->   "}));
  EXPECT_EQ(p.edits(fixes[1]["edit"]),
            (std::vector<std::string>{"s.sv 0:0-5:0 -> `define MSG \"a\tb\"\nmodule m;\n  initial "
                                      "`uvm_name(\"e\tf\");\n  initial `uvm_info(\"e\tf\", \"\",  UVM_LOW)\n"
                                      "endmodule\n"}));
}

TEST(CodeActions, KindFilterAndAnswersWithoutActions) {
  Project p;
  p.write("m.sv", std::string(kLinted));
  p.write("clean.sv", "module clean;\nendmodule\n");
  p.index();
  const std::string doc = p.open("m.sv");
  const std::string clean = p.open("clean.sv");

  EXPECT_EQ(ok(handle_code_action(p.server(), action_params(p.uri("closed.sv"), 0, 0))), Json(nullptr));
  EXPECT_EQ(ok(handle_code_action(p.server(), action_params(clean, 0, 1))), Json::array());

  struct Case {
    std::vector<std::string> only;
    std::vector<std::string> kinds;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"source"}, {"source.fixAll.tarvek"}},
      {{"source.fixAll"}, {"source.fixAll.tarvek"}},
      {{"quickfix"}, {"quickfix"}},
      {{"quickfix.more"}, {}},
      {{"sourc"}, {}},
      {{"refactor.rewrite"}, {}},
      {{"Quickfix"}, {}},
      {{"refactor", "quickfix"}, {"quickfix"}},
  };
  for (const Case& c : cases) {
    const Json got = ok(handle_code_action(p.server(), action_params(doc, 1, 1, c.only)));
    std::vector<std::string> kinds;
    for (const Json& a : got) kinds.push_back(a["kind"].get<std::string>());
    EXPECT_EQ(kinds, c.kinds) << fmt::format("{}", fmt::join(c.only, ","));
  }
}

TEST(CodeActions, TabWidthFollowsSettingsAndIsClampedAndUnclosedFenceProtectsToTheEnd) {
  Project p;
  p.write("t.sv", "module t;\n\tlogic a;\nendmodule\n");
  p.write("u.sv", "module u;\n// tarvek: off\n\tlogic a;\nendmodule\n");
  p.write("v.sv", "module v;\r// tarvek: off\r\tlogic a;\rendmodule\r");
  p.index();
  const std::string doc = p.open("t.sv");
  struct Case {
    std::optional<std::uint32_t> indent;
    std::string replacement;
  };
  const std::vector<Case> cases = {{std::nullopt, "  "}, {4, "    "}, {0, " "}, {40, "        "}};
  for (const Case& c : cases) {
    p.server().workspace.settings.indent = c.indent;
    const Json got =
        ok(handle_code_action(p.server(), action_params(doc, 1, 1, std::vector<std::string>{"quickfix"})));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(p.edits(got[0]["edit"]), (std::vector<std::string>{"t.sv 1:0-1:1 -> " + c.replacement}))
        << c.indent.value_or(0);
  }
  EXPECT_EQ(ok(handle_code_action(p.server(), action_params(p.open("u.sv"), 0, 3))), Json::array());
  // A document with a lone "\r" gets no fix at all, asked by the client itself.
  params::CodeActionParams automatic = action_params(p.open("v.sv"), 0, 3);
  automatic.trigger_kind = 2;
  EXPECT_EQ(ok(handle_code_action(p.server(), automatic)), Json::array());
}

// Inside statements, where the formatter sees no fences, only a fence comment
// alone on its line opens or closes a fenced region, with either line end; a
// second "off" keeps the first one's start, and "verilog_format" fences count
// as well.
TEST(CodeActions, FenceLinesProtectTheLinesBetweenThemWithAnyLineEnds) {
  const std::vector<std::string> lines = {
      "module m;", "  logic x, y, z, w, v;",    "  initial begin", "    // tarvek: off",
      "\tx = 1;",  "    //   tarvek: off  ",    "\ty = 1;",        "    // verilog_format: on",
      "\tz = 1;",  "    w = 1; // tarvek: off", "\tv = 1;",        "  end",
      "endmodule"};
  // The tabs of lines 8 and 10 alone are outside the fenced lines 3 to 7.
  const std::vector<std::string> expected = {"m.sv 8:0-8:1 ->   ", "m.sv 10:0-10:1 ->   "};
  for (const std::string_view end : {"\n", "\r\n"}) {
    Project p;
    std::string text;
    for (const std::string& line : lines) text += line + std::string(end);
    p.write("m.sv", text);
    p.index();
    const Json got = ok(handle_code_action(
        p.server(), action_params(p.open("m.sv"), 0, 12, std::vector<std::string>{"quickfix"})));
    std::vector<std::string> fixed;
    for (const Json& a : got) {
      for (const std::string& e : p.edits(a["edit"])) fixed.push_back(e);
    }
    EXPECT_EQ(fixed, expected) << (end == "\n" ? "LF" : "CRLF");
  }
}

// leaf has ports a and b; top connects only a.
void write_ports(Project& p) {
  p.write("leaf.sv", "module leaf(input logic a, input logic b);\nendmodule\n");
  p.write("top.sv", "module top;\n  logic x;\n  leaf u(.a(x));\nendmodule\n");
  p.index();
}

TEST(CodeActions, PortActionsOnAPortAndOnAnInstance) {
  Project p;
  write_ports(p);
  const std::string leaf = p.open("leaf.sv");
  const std::string top = p.open("top.sv");
  const auto at = [&](const std::string& doc, const std::string& rel, std::string_view needle) {
    params::CodeActionParams params = action_params(doc, 0, 0, std::vector<std::string>{"refactor"});
    const Json pos = p.position(rel, needle);
    params.range.start = {pos["line"].get<std::uint32_t>(), pos["character"].get<std::uint32_t>()};
    params.range.end = params.range.start;
    return ok(handle_code_action(p.server(), params));
  };
  const Json on_a = at(leaf, "leaf.sv", "a,");
  ASSERT_EQ(titles(on_a), (std::vector<std::string>{"tarvek: remove port `a` (updates 1 instantiation)"}));
  EXPECT_EQ(on_a[0]["kind"], "refactor.rewrite.tarvek.ports");
  EXPECT_EQ(on_a[0]["edit"]["changes"].size(), 2u);
  EXPECT_EQ(titles(at(leaf, "leaf.sv", "b)")),
            (std::vector<std::string>{"tarvek: remove port `b` (no instantiation in scope)"}));
  const Json on_u = at(top, "top.sv", "u(");
  ASSERT_EQ(titles(on_u), (std::vector<std::string>{"tarvek: connect 1 missing port"}));
  EXPECT_EQ(p.edits(on_u[0]["edit"]).size(), 1u);

  // An unsaved buffer with the same text offers nothing.
  p.server().workspace.set_document("untitled:leaf",
                                    "module leaf(input logic a, input logic b);\nendmodule\n");
  params::CodeActionParams unsaved = action_params("untitled:leaf", 0, 0);
  unsaved.range.start = unsaved.range.end = {0, 25};
  EXPECT_EQ(ok(handle_code_action(p.server(), unsaved)), Json::array());
}

// The port actions asked again at the same place are the same answer while
// nothing changed, and a fresh one after any text they were made from changes:
// a closed file on disk, a new file, an opened or closed document, the
// document asked in.
TEST(CodeActions, PortActionsAskedAgainFollowEveryChangedText) {
  Project p;
  write_ports(p);
  const std::string leaf = p.open("leaf.sv");
  const auto on_a = [&] {
    params::CodeActionParams params = action_params(leaf, 0, 0, std::vector<std::string>{"refactor"});
    params.range.start = params.range.end = {0, 24};
    return ok(handle_code_action(p.server(), params));
  };
  const Json first = on_a();
  ASSERT_EQ(titles(first), (std::vector<std::string>{"tarvek: remove port `a` (updates 1 instantiation)"}));
  EXPECT_EQ(on_a(), first);
  const std::string two = "module top;\n  logic x;\n  leaf u(.a(x));\n  leaf v(.a(x), .b(x));\nendmodule\n";
  const std::string top = p.uri("top.sv");
  struct Step {
    std::string change;
    std::function<void()> apply;
    std::string title;
  };
  const std::vector<Step> steps = {
      {"a closed file changes on disk", [&] { p.write("top.sv", two); },
       "tarvek: remove port `a` (updates 2 instantiations)"},
      {"a new file instantiates the module",
       [&] { p.write("more.sv", "module more;\n  logic y;\n  leaf w(.a(y));\nendmodule\n"); },
       "tarvek: remove port `a` (updates 3 instantiations)"},
      {"a file is opened with another text",
       [&] { p.server().workspace.set_document(top, "module top;\nendmodule\n"); },
       "tarvek: remove port `a` (updates 1 instantiation)"},
      {"that file is closed again", [&] { p.server().workspace.close(top); },
       "tarvek: remove port `a` (updates 3 instantiations)"},
      {"the document asked in changes",
       [&] {
         p.server().workspace.set_document(leaf, "module leaf(input logic q, input logic b);\nendmodule\n");
       },
       "tarvek: remove port `q` (no instantiation in scope)"},
  };
  for (const Step& step : steps) {
    step.apply();
    const Json fresh = on_a();
    EXPECT_EQ(titles(fresh), std::vector<std::string>{step.title}) << step.change;
    EXPECT_EQ(on_a(), fresh) << step.change;
  }
}

// A connection addPort left as a placeholder goes with its port: the action
// that removes the port is offered, and it gives back the text before the
// addition.
// The edits of adding `input logic b` to a one-port leaf (written as
// `leaf_text`) instantiated in an open top.sv, where no `b` is in scope.
std::vector<std::string> add_b(Project& p, const std::string& leaf_text) {
  p.write("leaf.sv", leaf_text);
  p.write("top.sv", "module top;\n  logic x;\n  leaf u(.a(x));\nendmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  auto added = ports::execute(p.server(), "tarvek.addPort", {top, "leaf", "input logic b"});
  if (!added) return {added.error()};
  return p.edits(protocol::to_json(added->edit, kChanges, {}));
}

const std::vector<std::string> kAddedB = {"leaf.sv 0:25-0:25 -> , input logic b",
                                          "top.sv 2:14-2:14 -> , .b(/* TODO: connect */)"};

TEST(CodeActions, RemovePortOfferedWhereAPlaceholderConnectsIt) {
  Project p;
  EXPECT_EQ(add_b(p, "module leaf(input logic a);\nendmodule\n"), kAddedB);
  p.write("leaf.sv", "module leaf(input logic a, input logic b);\nendmodule\n");
  p.write("top.sv", "module top;\n  logic x;\n  leaf u(.a(x), .b(/* TODO: connect */));\nendmodule\n");
  p.index();
  p.open("top.sv");
  const std::string leaf = p.open("leaf.sv");
  params::CodeActionParams params = action_params(leaf, 0, 0, std::vector<std::string>{"refactor"});
  const Json pos = p.position("leaf.sv", "b)");
  params.range.start = params.range.end = {0, pos["character"].get<std::uint32_t>()};
  const Json offered = ok(handle_code_action(p.server(), params));
  ASSERT_EQ(titles(offered), (std::vector<std::string>{"tarvek: remove port `b` (updates 1 instantiation)"}));
  EXPECT_EQ(p.edits(offered[0]["edit"]),
            (std::vector<std::string>{"leaf.sv 0:25-0:27 -> ", "leaf.sv 0:27-0:40 -> ",
                                      "top.sv 2:14-2:16 -> ", "top.sv 2:16-2:39 -> "}));
}

// A port that the module still binds without spelling it (`.name`, `.*`),
// or that a bind directive in another file connects inside the module, is
// offered no removal, and the command refuses naming the place; a port that
// `.*` cannot reach is offered as before.
TEST(CodeActions, RemovePortNotOfferedWhileAConnectionOrABindUsesIt) {
  Project p;
  p.write("leaf.sv",
          "module leaf(input logic in_i, output logic out_o);\n  assign out_o = in_i;\nendmodule\n");
  p.write("a.sv",
          "module a(input logic in_i, input logic spare_i, input logic dbg, output logic out_o);\n"
          "  leaf u_named(.in_i, .out_o());\n  leaf u_star(.*);\nendmodule\n");
  p.write("chk.sv", "module chk(input logic dbg);\nendmodule\n");
  p.write("binds.sv", "module binds;\nendmodule\n\nbind a chk u_chk(.dbg(dbg));\n");
  p.index();
  const std::string a = p.open("a.sv");
  const auto offered = [&](std::string_view port) {
    params::CodeActionParams params = action_params(a, 0, 0, std::vector<std::string>{"refactor"});
    const Json pos = p.position("a.sv", port);
    params.range.start = params.range.end = {0, pos["character"].get<std::uint32_t>()};
    return titles(ok(handle_code_action(p.server(), params)));
  };
  const auto command = [&](std::string_view port) {
    auto removed = ports::execute(p.server(), "tarvek.removePort", {a, p.position("a.sv", port)});
    return removed ? std::string("applied") : removed.error();
  };
  EXPECT_EQ(offered("in_i"), std::vector<std::string>{});
  EXPECT_EQ(command("in_i"), "`in_i` is still used inside `a` at a.sv:2, 3; remove those uses first.");
  EXPECT_EQ(offered("out_o"), std::vector<std::string>{});
  EXPECT_EQ(command("out_o"), "`out_o` is still used inside `a` at a.sv:3; remove those uses first.");
  EXPECT_EQ(offered("dbg"), std::vector<std::string>{});
  EXPECT_EQ(command("dbg"), "`dbg` is still used inside `a` at binds.sv:4; remove those uses first.");
  EXPECT_EQ(offered("spare_i"),
            (std::vector<std::string>{"tarvek: remove port `spare_i` (no instantiation in scope)"}));
  EXPECT_EQ(command("spare_i"), "applied");
}

// Code after a directive on its line that tarvek cannot read may use a
// port, drive a signal a connection would bind or hold an instance: the
// actions that concern such a name are not offered, and the commands refuse
// naming the line; those that do not are offered as before.
TEST(CodeActions, PortActionsNotOfferedWhereCodeAfterAnUnreadDirectiveSpellsTheirNames) {
  Project p;
  p.write("leaf.sv",
          "`define X_NAME X\nmodule leaf(input logic a, input logic b, output logic c, output logic d);\n"
          "`ifndef `X_NAME assign c = a; `endif\n  assign d = 1'b1;\nendmodule\n");
  p.write("top.sv",
          "`define X_NAME X\nmodule top(input logic a, b, output logic c, d);\n"
          "`ifndef `X_NAME assign c = 1'b0; `endif\n  leaf u(.a(a), .b(b));\nendmodule\n");
  p.index();
  const std::string leaf = p.open("leaf.sv");
  const std::string top = p.open("top.sv");
  const auto offered = [&](const std::string& doc, const std::string& rel, std::string_view needle) {
    params::CodeActionParams params = action_params(doc, 0, 0, std::vector<std::string>{"refactor"});
    const Json pos = p.position(rel, needle);
    params.range.start = {pos["line"].get<std::uint32_t>(), pos["character"].get<std::uint32_t>()};
    params.range.end = params.range.start;
    return titles(ok(handle_code_action(p.server(), params)));
  };
  const auto command = [&](std::string_view name, const std::string& doc, const std::string& rel,
                           std::string_view needle) {
    auto done = ports::execute(p.server(), std::string(name), {doc, p.position(rel, needle)});
    return done ? std::string("applied") : done.error();
  };
  EXPECT_EQ(offered(leaf, "leaf.sv", "a,"), std::vector<std::string>{});
  EXPECT_EQ(
      command("tarvek.removePort", leaf, "leaf.sv", "a,"),
      "`a` is used at leaf.sv:3 after a directive on its line, where tarvek cannot tell where the "
      "directive ends, so it does not read the code there; removing port `a` from `leaf` was abandoned.");
  EXPECT_EQ(offered(leaf, "leaf.sv", "b,"),
            (std::vector<std::string>{"tarvek: remove port `b` (updates 1 instantiation)"}));
  EXPECT_EQ(offered(top, "top.sv", "u("), std::vector<std::string>{});
  EXPECT_EQ(command("tarvek.propagatePorts", top, "top.sv", "u("),
            "`c` is used at top.sv:3 after a directive on its line, where tarvek cannot tell where the "
            "directive ends, so it does not read the code there; connecting the missing ports of `u` was "
            "abandoned.");
}

// A macro that the file list defines is one whose definition tarvek holds:
// a module invoking it is offered the removal of a port and the command
// applies it, unless the list's value spells the port, where it refuses
// naming the invocation.
TEST(CodeActions, RemovePortInAModuleInvokingAMacroTheFileListDefines) {
  struct Case {
    std::string list;
    std::vector<std::string> offered;
    std::string command;
  };
  const std::string files = "a.sv\ntop.sv\n";
  const std::vector<Case> cases = {
      {"+define+IMPL=prim_pkg::ImplGeneric+RST=rst_ni\n" + files,
       {"tarvek: remove port `spare_i` (updates 1 instantiation)"},
       "a.sv 0:48-0:69 -> , top.sv 1:29-1:42 -> "},
      {"+define+IMPL\n+define+RST=spare_i\n" + files,
       {},
       "`spare_i` is still written at a.sv:3 (in `RST`), where tarvek cannot tell that it names something "
       "else; tarvek made no edits."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Project p;
    p.write("files.f", c.list);
    p.write("a.sv",
            "module a(input logic clk_i, input logic rst_ni, input logic spare_i, output logic q);\n"
            "  localparam int Impl = `IMPL;\n"
            "  always_ff @(posedge clk_i) q <= `RST;\n"
            "endmodule\n");
    p.write("top.sv",
            "module top(input logic c, r, s, output logic q);\n"
            "  a u(.clk_i(c), .rst_ni(r), .spare_i(s), .q(q));\n"
            "endmodule\n");
    p.server().workspace.settings.filelist = "files.f";
    p.index();
    const std::string a = p.open("a.sv");
    params::CodeActionParams params = action_params(a, 0, 0, std::vector<std::string>{"refactor"});
    const Json pos = p.position("a.sv", "spare_i");
    params.range.start = params.range.end = {0, pos["character"].get<std::uint32_t>()};
    EXPECT_EQ(titles(ok(handle_code_action(p.server(), params))), c.offered);
    auto removed = ports::execute(p.server(), "tarvek.removePort", {a, pos});
    EXPECT_EQ(
        removed ? fmt::format("{}", fmt::join(p.edits(protocol::to_json(removed->edit, kChanges, {})), ", "))
                : removed.error(),
        c.command);
  }
}

// Adding a port onto a `.*` instance whose parent has no signal of its name
// writes the placeholder beside `.*` and says so in one note; a new output
// is left unconnected where the parent already drives its name.
TEST(PortCommands, AddPortWritesPlaceholdersWhereAConnectionWouldNotBind) {
  Project p;
  p.write("leaf.sv",
          "module leaf(input logic clk, output logic q);\n  always_ff @(posedge clk) q <= ~q;\nendmodule\n");
  p.write("top.sv",
          "module top(input logic clk, output logic q, output logic busy);\n  assign busy = clk;\n"
          "  leaf u(.*);\nendmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  auto reset = ports::execute(p.server(), "tarvek.addPort", {top, "leaf", "input logic rst_n"});
  ASSERT_TRUE(reset) << reset.error();
  EXPECT_EQ(p.edits(protocol::to_json(reset->edit, kChanges, {})),
            (std::vector<std::string>{"leaf.sv 0:43-0:43 -> , input logic rst_n",
                                      "top.sv 2:11-2:11 -> , .rst_n(/* TODO: connect */)"}));
  EXPECT_EQ(reset->notes, (std::vector<std::string>{
                              "no signal named `rst_n` is in scope at `u` (top.sv:3), so its connection was "
                              "left as `/* TODO: connect */`."}));
  auto busy = ports::execute(p.server(), "tarvek.addPort", {top, "leaf", "output logic busy"});
  ASSERT_TRUE(busy) << busy.error();
  EXPECT_EQ(p.edits(protocol::to_json(busy->edit, kChanges, {})),
            (std::vector<std::string>{"leaf.sv 0:43-0:43 -> , output logic busy",
                                      "top.sv 2:11-2:11 -> , .busy(/* TODO: connect */)"}));
  EXPECT_EQ(busy->notes,
            (std::vector<std::string>{
                "`busy` is already driven in `top` by an assignment at top.sv:2, so the new port's "
                "connection at `u` (top.sv:3) was left as `/* TODO: connect */`."}));
}

// --- Port commands ------------------------------------------------------------------------

TEST(PortCommands, RefusalsNameWhatIsWrong) {
  Project p;
  write_ports(p);
  const std::string top = p.open("top.sv");
  const Json pos = p.position("top.sv", "u(");
  const std::string unreadable = p.uri("gone.sv");
  struct Case {
    std::string command;
    std::vector<Json> arguments;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"tarvek.AddPort", {top, pos}, "`tarvek.AddPort` is not a tarvek command."},
      {"tarvek.addPort ", {top}, "`tarvek.addPort ` is not a tarvek command."},
      {"tarvek.removePort", {}, "a tarvek port command wants a document URI as its first argument."},
      {"tarvek.removePort", {42, pos}, "a tarvek port command wants a document URI as its first argument."},
      {"tarvek.removePort", {"untitled:x", pos}, "tarvek can only refactor inside a saved file."},
      {"tarvek.removePort", {top}, "tarvek.removePort wants a position as its second argument."},
      {"tarvek.propagatePorts", {top, "u"}, "tarvek.propagatePorts wants a position as its second argument."},
      {"tarvek.addPort", {top, "leaf"}, "tarvek.addPort wants a port declaration as its third argument."},
      {"tarvek.addPort", {top, "leaf", 3}, "tarvek.addPort wants a port declaration as its third argument."},
      {"tarvek.addPort",
       {top, 1, "input logic c"},
       "tarvek.addPort wants a module name or a position as its second argument."},
      {"tarvek.propagatePorts", {unreadable, pos}, fmt::format("tarvek cannot read {}.", p.path("gone.sv"))},
  };
  for (const Case& c : cases) {
    auto got = ports::execute(p.server(), c.command, c.arguments);
    ASSERT_FALSE(got) << c.command << " " << Json(c.arguments).dump();
    EXPECT_EQ(got.error(), c.sentence) << c.command << " " << Json(c.arguments).dump();
  }
}

// A malformed command is refused before the project is read; a refusal of the
// refactoring itself comes after.
TEST(PortCommands, ArgumentsAreReadBeforeTheSources) {
  Project p;
  write_ports(p);
  const std::string top = p.open("top.sv");
  struct Case {
    std::string command;
    std::vector<Json> arguments;
    bool read;
  };
  const std::vector<Case> cases = {
      {"tarvek.nothing", {top, p.position("top.sv", "u(")}, false},
      {"tarvek.removePort", {top}, false},
      {"tarvek.addPort", {top, "leaf"}, false},
      {"tarvek.addPort", {top, true, "input logic c"}, false},
      {"tarvek.addPort", {top, "leaf", "input logic wire"}, false},
      {"tarvek.addPort", {top, "leaf", "input logic bind"}, false},
      {"tarvek.addPort", {top, "leaf", "input logic 3bad"}, false},
      {"tarvek.removePort", {top, p.position("top.sv", "endmodule")}, true},
      {"tarvek.addPort", {top, "nowhere", "input logic c"}, true},
  };
  for (const Case& c : cases) {
    std::shared_ptr<const state::ProjectTexts> texts;
    auto got = ports::refactor(p.server(), c.command, c.arguments, texts);
    EXPECT_FALSE(got) << c.command << " " << Json(c.arguments).dump();
    EXPECT_EQ(texts != nullptr, c.read) << c.command << " " << Json(c.arguments).dump();
  }
}

TEST(PortCommands, EditsOfTheThreeCommands) {
  Project p;
  write_ports(p);
  const std::string top = p.open("top.sv");

  // The module is named while argument 0 is another file; leaf.sv is not open.
  auto added = ports::execute(p.server(), "tarvek.addPort", {top, "leaf", "input logic c"});
  ASSERT_TRUE(added) << added.error();
  const Json added_json = protocol::to_json(added->edit, kChanges, {});
  EXPECT_EQ(added_json["changes"].size(), 2u);
  EXPECT_TRUE(added_json["changes"].contains(p.uri("leaf.sv")));

  // A position inside the module picks it, converted against the text on disk.
  auto at_position = ports::execute(p.server(), "tarvek.addPort",
                                    {p.uri("leaf.sv"), p.position("leaf.sv", "leaf"), "input logic c"});
  ASSERT_TRUE(at_position) << at_position.error();
  EXPECT_EQ(protocol::to_json(at_position->edit, kChanges, {}), added_json);

  auto connected = ports::execute(p.server(), "tarvek.propagatePorts", {top, p.position("top.sv", "u(")});
  ASSERT_TRUE(connected) << connected.error();
  const Json connected_json = protocol::to_json(connected->edit, kChanges, {});
  ASSERT_EQ(connected_json["changes"].size(), 1u);
  EXPECT_TRUE(connected_json["changes"].contains(top));

  auto removed =
      ports::execute(p.server(), "tarvek.removePort", {p.uri("leaf.sv"), p.position("leaf.sv", "a,")});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(protocol::to_json(removed->edit, kChanges, {})["changes"].size(), 2u);
}

// Whether every line break of `text` is written as `style`.
bool written_with(std::string_view text, std::string_view style) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    const std::string_view found = crlf ? "\r\n" : text[i] == '\r' ? "\r" : text[i] == '\n' ? "\n" : "";
    if (!found.empty() && found != style) return false;
    if (crlf) ++i;
  }
  return true;
}

// `text` with the edits of one file applied; they are against the one text,
// so they are applied from the last.
std::string applied(std::string text, const std::vector<protocol::TextEdit>& edits) {
  std::vector<params::ContentChange> changes;
  for (auto e = edits.rbegin(); e != edits.rend(); ++e) changes.push_back({e->range, e->new_text});
  return sync::apply_changes(std::move(text), changes);
}

TEST(PortCommands, EditsWriteTheLineEndsOfEachFile) {
  Project p;
  const std::string leaf = "module leaf(\r\n  input logic a,\r\n  input logic b\r\n);\r\nendmodule\r\n";
  const std::string top = "module top;\r\n  logic x;\r\n  leaf u(\r\n    .a(x)\r\n  );\r\nendmodule\r\n";
  p.write("leaf.sv", leaf);
  p.write("top.sv", top);
  p.index();
  const std::string top_uri = p.open("top.sv");
  auto added = ports::execute(p.server(), "tarvek.addPort", {top_uri, "leaf", "input logic c"});
  ASSERT_TRUE(added) << added.error();
  const std::string leaf_after = applied(leaf, added->edit.documents[p.uri("leaf.sv")].edits);
  EXPECT_NE(leaf_after.find("input logic c"), std::string::npos) << leaf_after;
  EXPECT_TRUE(written_with(leaf_after, "\r\n")) << leaf_after;
  EXPECT_TRUE(written_with(applied(top, added->edit.documents[top_uri].edits), "\r\n"));

  auto connected = ports::execute(p.server(), "tarvek.propagatePorts", {top_uri, p.position("top.sv", "u(")});
  ASSERT_TRUE(connected) << connected.error();
  const std::string top_after = applied(top, connected->edit.documents[top_uri].edits);
  EXPECT_NE(top_after.find(".b("), std::string::npos) << top_after;
  EXPECT_TRUE(written_with(top_after, "\r\n")) << top_after;
}

// A file that is not open is read from disk with its byte-order mark, which
// the editor does not show: positions on its first line do not count it.
TEST(PortCommands, ByteOrderMarkOfAClosedFileIsNotACharacter) {
  Project p;
  EXPECT_EQ(add_b(p, "\xEF\xBB\xBFmodule leaf(input logic a);\nendmodule\n"), kAddedB);
  // A position the editor gives is read the same way: character 12 is `i`.
  auto removed = ports::execute(p.server(), "tarvek.removePort",
                                {p.uri("leaf.sv"), Json{{"line", 0}, {"character", 12}}});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(p.edits(protocol::to_json(removed->edit, kChanges, {})),
            (std::vector<std::string>{"leaf.sv 0:12-0:25 -> ", "top.sv 2:9-2:14 -> "}));
}

TEST(PortCommands, TwoPathsOfOneDocumentAreRefusedNotMerged) {
  Project p;
  write_ports(p);
  const std::string plain = p.path("leaf.sv");
  const std::string spelled = p.root() + "\\leaf.sv";
  ASSERT_EQ(uri::path_to_uri(plain), uri::path_to_uri(spelled)) << "the fixture needs one URI for both";
  const std::string text = "module leaf;\nendmodule\n";
  const vlog_refactor::TextEdit e{{0, 0}, "// x\n"};
  auto got =
      ports::workspace_edit(p.server(), {{plain, text}, {spelled, text}}, {{plain, {e}}, {spelled, {e}}});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(),
            fmt::format("tarvek found {} and {} to be one document to the editor; no edits were made.", plain,
                        spelled));
  auto missing = ports::workspace_edit(p.server(), {}, {{p.path("none.sv"), {e}}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            fmt::format("tarvek could not address {} as a document; no edits were made.", p.path("none.sv")));
}

// --- Versioned edits ----------------------------------------------------------------------

// A client that declares documentChanges, and applyEdit when asked.
protocol::ClientCapabilities versioned(bool apply_edit = false) {
  protocol::ClientCapabilities c;
  c.document_changes = true;
  c.apply_edit = apply_edit;
  return c;
}

// The documents of a documentChanges list, as "{uri} {version}", files
// relative to the root; "(no edits)" after one whose edits are empty.
std::vector<std::string> versions(const Project& p, const Json& edit) {
  std::vector<std::string> out;
  const std::string prefix = *uri::path_to_uri(p.root()) + "/";
  for (const Json& document : edit.at("documentChanges")) {
    const Json& id = document.at("textDocument");
    std::string u = id.at("uri").get<std::string>();
    if (u.starts_with(prefix)) u = u.substr(prefix.size());
    out.push_back(fmt::format("{} {}{}", u, id.at("version").dump(),
                              document.at("edits").empty() ? " (no edits)" : ""));
  }
  return out;
}

Json code_action_request(const std::string& doc, Json start, Json end, std::vector<std::string> only) {
  return {{"textDocument", {{"uri", doc}}},
          {"range", {{"start", std::move(start)}, {"end", std::move(end)}}},
          {"context", {{"diagnostics", Json::array()}, {"only", std::move(only)}}}};
}

// The lint fixes of a document the client edited carry the version of the
// text they were made on.
TEST(VersionedEdits, LintFixesCarryTheVersionOfTheDocument) {
  Project p(versioned());
  p.write("m.sv", std::string(kLinted));
  p.index();
  const std::string doc = p.uri("m.sv");
  p.did_open(doc, "module m;\nendmodule\n", 1);
  p.did_change(doc, 4, Json::array({{{"text", std::string(kLinted)}}}));
  const Json answer = p.ask("textDocument/codeAction",
                            code_action_request(doc, {{"line", 1}, {"character", 0}},
                                                {{"line", 1}, {"character", 1000}}, {"quickfix", "source"}));
  const Json& actions = answer.at("result");
  ASSERT_EQ(titles(actions),
            (std::vector<std::string>{"tarvek: no whitespace at the end of a line [no-trailing-whitespace]",
                                      "tarvek: fix all auto-fixable lint violations"}));
  EXPECT_EQ(actions[0]["edit"], Json::parse(fmt::format(R"({{"documentChanges": [{{
      "textDocument": {{"uri": "{}", "version": 4}},
      "edits": [{{"range": {{"start": {{"line": 1, "character": 10}}, "end": {{"line": 1, "character": 12}}}},
                 "newText": ""}}]}}]}})",
                                                        doc)));
  EXPECT_EQ(versions(p, actions[1]["edit"]), (std::vector<std::string>{"m.sv 4"}));
  EXPECT_FALSE(actions[1]["edit"].contains("changes"));
}

// leaf has ports a and b; a_top, whose name sorts before leaf's, connects only a.
void write_versioned_ports(Project& p) {
  p.write("leaf.sv", "module leaf(input logic a, input logic b);\nendmodule\n");
  p.write("a_top.sv", "module a_top;\n  logic x;\n  leaf u(.a(x));\nendmodule\n");
  p.index();
}

// A port action's edit lists the document asked in, at its version, after
// the other open documents and before the closed file it also edits, with
// null. The action kept for the
// next request at the same place serves only while the versions are the
// ones its edit carries: a change without events still gives a new version.
TEST(VersionedEdits, PortActionsListOpenDocumentsFirstAndKeepTheVersionTheyWereMadeAt) {
  Project p(versioned());
  write_versioned_ports(p);
  const std::string leaf = p.uri("leaf.sv");
  const std::string leaf_text = "module leaf(input logic a, input logic b);\nendmodule\n";
  p.did_open(leaf, leaf_text, 1);
  p.did_change(leaf, 2, Json::array({{{"text", leaf_text}}}));
  const auto on_a = [&] {
    const Json at = {{"line", 0}, {"character", 24}};
    const Json answer = p.ask("textDocument/codeAction", code_action_request(leaf, at, at, {"refactor"}));
    EXPECT_EQ(titles(answer.at("result")),
              (std::vector<std::string>{"tarvek: remove port `a` (updates 1 instantiation)"}));
    return answer.at("result").at(0).at("edit");
  };
  const Json first = on_a();
  EXPECT_EQ(versions(p, first), (std::vector<std::string>{"leaf.sv 2", "a_top.sv null"}));
  EXPECT_EQ(on_a(), first);

  p.did_change(leaf, 3, Json::array());
  EXPECT_EQ(versions(p, on_a()), (std::vector<std::string>{"leaf.sv 3", "a_top.sv null"}));
  p.did_open(p.uri("a_top.sv"), "module a_top;\n  logic x;\n  leaf u(.a(x));\nendmodule\n", 5);
  // Once a_top is open too, both versions come before any edit, a_top's
  // first: an editor that stops at a stale entry stops before it has edited
  // either.
  EXPECT_EQ(versions(p, on_a()), (std::vector<std::string>{"a_top.sv 5 (no edits)", "leaf.sv 3 (no edits)",
                                                           "a_top.sv 5", "leaf.sv 3"}));
  // An open document the removal does not edit has its version listed too,
  // as typing not sent yet may use the port; a new version of it is a new
  // edit, not the kept one.
  const std::string note = p.uri("b_note.sv");
  p.did_open(note, "module b_note;\nendmodule\n", 7);
  EXPECT_EQ(versions(p, on_a()),
            (std::vector<std::string>{"a_top.sv 5 (no edits)", "b_note.sv 7 (no edits)",
                                      "leaf.sv 3 (no edits)", "a_top.sv 5", "leaf.sv 3"}));
  p.did_change(note, 8, Json::array());
  EXPECT_EQ(versions(p, on_a()),
            (std::vector<std::string>{"a_top.sv 5 (no edits)", "b_note.sv 8 (no edits)",
                                      "leaf.sv 3 (no edits)", "a_top.sv 5", "leaf.sv 3"}));
}

// A port command's edit reaches the editor through workspace/applyEdit with
// the same versions, the document the command names after the other open
// documents; a client without applyEdit gets it as the answer, in the same
// shape.
TEST(VersionedEdits, PortCommandsSendVersionedEditsOtherOpenDocumentsFirst) {
  for (const bool apply_edit : {true, false}) {
    const std::string name = apply_edit ? "applyEdit" : "answered";
    Project p(versioned(apply_edit));
    write_versioned_ports(p);
    const std::string leaf = p.uri("leaf.sv");
    p.did_open(leaf, "module leaf(input logic a, input logic b);\nendmodule\n", 1);
    p.did_change(
        leaf, 2,
        Json::array(
            {{{"range",
               {{"start", {{"line", 1}, {"character", 9}}}, {"end", {{"line", 1}, {"character", 9}}}}},
              {"text", "\n"}}}));
    (void)p.sent();
    const Json removed =
        p.ask("workspace/executeCommand",
              {{"command", "tarvek.removePort"}, {"arguments", {leaf, {{"line", 0}, {"character", 24}}}}});
    Json edit;
    if (apply_edit) {
      EXPECT_EQ(removed, Json({{"result", nullptr}})) << name;
      for (const Json& frame : p.sent()) {
        if (frame.value("method", "") == "workspace/applyEdit") edit = frame["params"]["edit"];
      }
    } else {
      edit = removed.at("result");
    }
    EXPECT_EQ(versions(p, edit), (std::vector<std::string>{"leaf.sv 2", "a_top.sv null"})) << name;

    // Named from a_top, which is not open, the module's open document comes first.
    const Json added =
        p.ask("workspace/executeCommand",
              {{"command", "tarvek.addPort"}, {"arguments", {p.uri("a_top.sv"), "leaf", "input logic c"}}});
    if (apply_edit) {
      for (const Json& frame : p.sent()) {
        if (frame.value("method", "") == "workspace/applyEdit") edit = frame["params"]["edit"];
      }
    } else {
      edit = added.at("result");
    }
    EXPECT_EQ(versions(p, edit), (std::vector<std::string>{"leaf.sv 2", "a_top.sv null"})) << name;
  }
}

// Whether a client that checks every version of a documentChanges list
// before it applies any (VS Code's library; eglot stops at the first stale
// entry) takes `edit`, its buffers being at `buffers` ("{name} {version}").
bool taken_by_checking_client(const Project& p, const Json& edit, const std::map<std::string, int>& buffers) {
  for (const std::string& entry : versions(p, edit)) {
    const std::size_t blank = entry.find(' ');
    const auto buffer = buffers.find(entry.substr(0, blank));
    if (buffer == buffers.end()) continue;
    const std::string version = entry.substr(blank + 1, entry.find(' ', blank + 1) - blank - 1);
    if (version != "null" && version != std::to_string(buffer->second)) return false;
  }
  return true;
}

// A lint fix reads and writes its own document alone: another open buffer
// holding typing the server has not heard of cannot make it wrong, so its
// edit names that document's version only and a client that checks versions
// applies it. A port action asked at the same moment still names every open
// document, as the typing may use the port.
TEST(VersionedEdits, LintFixesNameTheirOwnDocumentOnlyWhileAnotherBufferIsStale) {
  Project p(versioned());
  p.write("m.sv", std::string(kLinted));
  write_versioned_ports(p);
  const std::string doc = p.uri("m.sv");
  const std::string leaf = p.uri("leaf.sv");
  const std::string leaf_text = "module leaf(input logic a, input logic b);\nendmodule\n";
  p.did_open(leaf, leaf_text, 1);
  p.did_open(doc, std::string(kLinted), 3);
  // The editor has typed into leaf.sv (its version 2) and not sent it.
  const std::map<std::string, int> buffers = {{"m.sv", 3}, {"leaf.sv", 2}};
  const Json answer = p.ask("textDocument/codeAction",
                            code_action_request(doc, {{"line", 1}, {"character", 0}},
                                                {{"line", 1}, {"character", 1000}}, {"quickfix", "source"}));
  const Json& actions = answer.at("result");
  ASSERT_EQ(titles(actions),
            (std::vector<std::string>{"tarvek: no whitespace at the end of a line [no-trailing-whitespace]",
                                      "tarvek: fix all auto-fixable lint violations"}));
  for (const Json& action : actions) {
    const std::string title = action.at("title").get<std::string>();
    EXPECT_EQ(versions(p, action.at("edit")), (std::vector<std::string>{"m.sv 3"})) << title;
    EXPECT_TRUE(taken_by_checking_client(p, action.at("edit"), buffers)) << title;
  }
  // The same client's buffer of m.sv moved on: the fix is refused.
  EXPECT_FALSE(taken_by_checking_client(p, actions[0].at("edit"), {{"m.sv", 4}, {"leaf.sv", 2}}));

  const Json at = {{"line", 0}, {"character", 24}};
  const Json ports = p.ask("textDocument/codeAction", code_action_request(leaf, at, at, {"refactor"}));
  ASSERT_EQ(titles(ports.at("result")),
            (std::vector<std::string>{"tarvek: remove port `a` (updates 1 instantiation)"}));
  const Json& removal = ports.at("result").at(0).at("edit");
  EXPECT_EQ(versions(p, removal), (std::vector<std::string>{"m.sv 3 (no edits)", "leaf.sv 1 (no edits)",
                                                            "leaf.sv 1", "a_top.sv null"}));
  EXPECT_FALSE(taken_by_checking_client(p, removal, buffers));
}

// --- Include updates on file renames ------------------------------------------------------

TEST(WillRenameFiles, RewritesIncludesThatWouldStopReachingTheirFile) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // rel path, text
    std::optional<std::string> filelist;
    std::vector<std::pair<std::string, std::string>> renames;  // old, new (rel, or a whole URI)
    std::vector<std::string> edits;
    std::vector<std::string> notes;  // {root} for the tree
    std::string refusal = {};        // empty: applies
  };
  const std::string top = "`include \"defs.vh\"\nmodule top;\nendmodule\n";
  const std::vector<Case> cases = {
      {"a .txt file is no Verilog file",
       {{"rtl/top.sv", top}, {"rtl/defs.vh", ""}},
       {},
       {{"rtl/a.txt", "rtl/b.txt"}},
       {},
       {}},
      {"another scheme",
       {{"rtl/top.sv", top}, {"rtl/defs.vh", ""}},
       {},
       {{"untitled:defs.vh", "untitled:x.vh"}},
       {},
       {}},
      {"the included file moves down",
       {{"rtl/top.sv", top}, {"rtl/defs.vh", ""}},
       {},
       {{"rtl/defs.vh", "rtl/common/defs.vh"}},
       {"rtl/top.sv 0:10-0:17 -> common/defs.vh"},
       {}},
      {"a closed includer's byte-order mark is no character to the editor",
       {{"rtl/top.sv", "\xEF\xBB\xBF" + top}, {"rtl/defs.vh", ""}},
       {},
       {{"rtl/defs.vh", "rtl/common/defs.vh"}},
       {"rtl/top.sv 0:10-0:17 -> common/defs.vh"},
       {}},
      {"the includer moves down",
       {{"rtl/top.sv", top}, {"rtl/defs.vh", ""}},
       {},
       {{"rtl/top.sv", "rtl/sub/top.sv"}},
       {"rtl/top.sv 0:10-0:17 -> ../defs.vh"},
       {}},
      {"a folder moves with includer and included inside",
       {{"rtl/top.sv", "`include \"in/defs.vh\"\n"},
        {"rtl/in/defs.vh", ""},
        {"rtl/in/user.sv", "`include \"../x.vh\"\n"},
        {"rtl/x.vh", ""}},
       {},
       {{"rtl/in", "rtl/deep/in"}},
       {"rtl/in/user.sv 0:10-0:17 -> ../../x.vh", "rtl/top.sv 0:10-0:20 -> deep/in/defs.vh"},
       {}},
      // The move breaks the directive and no spelling mends it: no answer
      // without the edit, but a refusal naming it.
      {"an angle include leaving the include directories",
       {{"rtl/top.sv", "`include <defs.vh>\n"},
        {"inc/defs.vh", ""},
        {"files.f", "+incdir+inc\nrtl/top.sv\n"}},
       "files.f",
       {{"inc/defs.vh", "other/defs.vh"}},
       {},
       {},
       "the `include <defs.vh> at rtl/top.sv:1 would no longer name its file, and no include path reaches "
       "other/defs.vh, so no spelling of it can; no edits were made."},
      {"still reached from another include directory",
       {{"rtl/top.sv", "`include <defs.vh>\n"},
        {"inc1/defs.vh", ""},
        {"files.f", "+incdir+inc1\n+incdir+inc2\nrtl/top.sv\n"}},
       "files.f",
       {{"inc1/defs.vh", "inc2/defs.vh"}},
       {},
       {}},
      {"the fewest separators win; a folder moved into an include directory still reaches",
       {{"rtl/top.sv", "`include \"a/b/defs.vh\"\n`include <x/defs.vh>\n"},
        {"rtl/a/b/defs.vh", ""},
        {"inc/x/defs.vh", ""},
        {"files.f", "+incdir+rtl/n\n+incdir+rtl\n+incdir+inc\nrtl/top.sv\n"}},
       "files.f",
       {{"rtl/a/b/defs.vh", "rtl/n/defs.vh"}, {"inc/x", "rtl/x"}},
       {"rtl/top.sv 0:10-0:21 -> defs.vh"},
       {}},
  };
  for (const Case& c : cases) {
    Project p;
    for (const auto& [rel, text] : c.files) p.write(rel, text);
    p.server().workspace.settings.filelist = c.filelist;
    p.index();
    std::vector<params::FileRename> renames;
    for (const auto& [from, to] : c.renames) {
      renames.push_back({from.find(':') != std::string::npos ? from : p.uri(from),
                         to.find(':') != std::string::npos ? to : p.uri(to)});
    }
    const auto result = file_ops::will_rename(p.server().workspace, renames);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.refusal) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    const file_ops::IncludeUpdate& got = *result;
    EXPECT_EQ(got.edit ? p.edits(protocol::to_json(*got.edit, kChanges, {})) : std::vector<std::string>{},
              c.edits)
        << c.name;
    EXPECT_EQ(got.edit.has_value(), !c.edits.empty()) << c.name;
    std::vector<std::string> notes;
    for (std::string n : c.notes) {
      for (std::size_t at; (at = n.find("{root}")) != std::string::npos;) n.replace(at, 6, p.root());
      notes.push_back(n);
    }
    EXPECT_EQ(got.notes, notes) << c.name;
  }
}

// Where a directive that names a moved file, before the moves or after
// them, may name two files, tools disagree which one the design reads, and
// no spelling of the directive serves them all: the update refuses, naming
// both as the workspace names them. The layout of a file list with an
// include folder, a class whose header stands beside it and in that folder,
// and a test bench printing `get=203`; verilator reads inc/m.svh.
TEST(WillRenameFiles, RefusesWhereAMovedFileSharesAnIncludeWithAnother) {
  const std::vector<std::pair<std::string, std::string>> layout = {
      {"files.f", "+incdir+inc\na/c.sv\ntb.sv\n"},
      {"tarvek.toml", "filelist = \"files.f\"\n"},
      {"a/c.sv", "class cbase; int q = 3; endclass class c extends cbase;\n`include \"m.svh\"\nendclass\n"},
      {"tb.sv",
       "module tb; initial begin c x = new; $display(\"get=%%0d\", x.get()); $finish; end endmodule\n"},
      {"a/m.svh", "function int get(); return q + 100; endfunction\n"},
      {"inc/m.svh", "function int get(); return q + 200; endfunction\n"},
  };
  const std::string both =
      "the `include at a/c.sv:2 may name a/m.svh or inc/m.svh: tools look beside the including file, in the "
      "folder they run from and along the include folders in orders of their own, so tarvek cannot tell "
      "which "
      "of them the design reads, nor spell the include so that it names the moved file alone; no edits were "
      "made.";
  struct Case {
    std::string name;
    std::vector<std::string> left_out;                         // files of the layout not written
    std::vector<std::pair<std::string, std::string>> extra;    // more files
    std::vector<std::pair<std::string, std::string>> renames;  // old, new
    std::string refusal;                                       // empty: applies
    std::vector<std::string> edits;
  };
  const std::vector<Case> cases = {
      {"the header in the include folder moves", {}, {}, {{"inc/m.svh", "inc/m2.svh"}}, both, {}},
      {"the header beside moves", {}, {}, {{"a/m.svh", "a/m2.svh"}}, both, {}},
      {"the includer moves", {}, {}, {{"a/c.sv", "b/c.sv"}}, both, {}},
      {"a header moved beside joins the one of the include folder",
       {"a/m.svh"},
       {{"x/m.svh", "function int get(); return q + 100; endfunction\n"}},
       {{"x/m.svh", "a/m.svh"}},
       both,
       {}},
      {"the one header in the include folder moves",
       {"a/m.svh"},
       {},
       {{"inc/m.svh", "inc/m2.svh"}},
       "",
       {"a/c.sv 1:10-1:15 -> m2.svh"}},
      {"the one header beside moves",
       {"inc/m.svh"},
       {},
       {{"a/m.svh", "a/m2.svh"}},
       "",
       {"a/c.sv 1:10-1:15 -> m2.svh"}},
  };
  for (const Case& c : cases) {
    Project p;
    for (const auto& [rel, text] : layout) {
      if (std::find(c.left_out.begin(), c.left_out.end(), rel) == c.left_out.end()) p.write(rel, text);
    }
    for (const auto& [rel, text] : c.extra) p.write(rel, text);
    p.index();
    std::vector<params::FileRename> renames;
    for (const auto& [from, to] : c.renames) renames.push_back({p.uri(from), p.uri(to)});
    const auto result = file_ops::will_rename(p.server().workspace, renames);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.refusal) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(
        result->edit ? p.edits(protocol::to_json(*result->edit, kChanges, {})) : std::vector<std::string>{},
        c.edits)
        << c.name;
  }
}

// An include directive is read wherever a compiler reads one: after other
// code or a comment on its line, two on one line; none inside a string or a
// comment. A directive the update cannot spell anew refuses, naming it: one
// whose file a macro names, one in a macro's text. The package of a design
// whose top takes a width from it: after the move and the edit, verilator
// lints the layout clean.
TEST(WillRenameFiles, FindsIncludesThatDoNotOpenTheirLine) {
  struct Case {
    std::string name;
    std::string package;  // rtl/p.sv
    std::vector<std::string> edits;
    std::string refusal;  // empty: applies
  };
  const std::vector<Case> cases = {
      {"after other code",
       "package p; `include \"m.svh\"\nendpackage\n",
       {"rtl/p.sv 0:21-0:26 -> m2.svh"},
       ""},
      {"two on one line",
       "package p; `include \"n.svh\" `include \"m.svh\"\nendpackage\n",
       {"rtl/p.sv 0:38-0:43 -> m2.svh"},
       ""},
      {"after a block comment on its line",
       "package p;\n/* w */ `include \"m.svh\"\nendpackage\n",
       {"rtl/p.sv 1:18-1:23 -> m2.svh"},
       ""},
      {"after a block comment closing on its line",
       "package p;\n/* w\n */ `include \"m.svh\"\nendpackage\n",
       {"rtl/p.sv 2:14-2:19 -> m2.svh"},
       ""},
      {"before a block comment that goes on below",
       "package p;\n`include \"m.svh\" /* w\n */\nendpackage\n",
       {"rtl/p.sv 1:10-1:15 -> m2.svh"},
       ""},
      {"on a line continued from the one above",
       "package p; localparam int A = 1; \\\n`include \"m.svh\"\nendpackage\n",
       {"rtl/p.sv 1:10-1:15 -> m2.svh"},
       ""},
      // The lexer cannot tell where such a condition ends, but the scan reads
      // every include of the line as compilers do.
      {"after a condition tarvek cannot read on its line",
       "`define X_NAME X\npackage p;\n`ifndef `X_NAME `include \"m.svh\" `endif\nendpackage\n",
       {"rtl/p.sv 2:26-2:31 -> m2.svh"},
       ""},
      {"among many, each read again on its own lines",
       "package p;\n`include \"m.svh\"\n`include \"m.svh\"\nendpackage\n",
       {"rtl/p.sv 1:10-1:15 -> m2.svh", "rtl/p.sv 2:10-2:15 -> m2.svh"},
       ""},
      {"in a string and a comment, not edited",
       "package p; `include \"m.svh\" // `include \"m.svh\"\n"
       "  localparam string S = \"`include \\\"m.svh\\\"\";\nendpackage\n",
       {"rtl/p.sv 0:21-0:26 -> m2.svh"},
       ""},
      {"a file named through a macro",
       "`define M_SVH \"m.svh\"\npackage p; `include `M_SVH\nendpackage\n",
       {},
       "the `include at rtl/p.sv:2 names its file through a macro (`include `M_SVH), which may name a moved "
       "file: tarvek cannot tell which file it reads, nor spell it anew; no edits were made."},
      {"one in a macro's text",
       "`define INC_M `include \"m.svh\"\npackage p; `INC_M\nendpackage\n",
       {},
       "the `include at rtl/p.sv:1 stands in a `define: tools read it where the macro is invoked, beside the "
       "file that invokes it, so tarvek cannot tell which file it names once the files move, nor spell it "
       "anew; no edits were made."},
  };
  for (const Case& c : cases) {
    Project p;
    p.write("rtl/m.svh", "localparam int W = 4;\n");
    p.write("rtl/n.svh", "localparam int V = 5;\n");
    p.write("rtl/p.sv", c.package);
    p.write("rtl/top.sv", "module top(output logic [p::W-1:0] o); assign o = 0; endmodule\n");
    p.index();
    const auto result =
        file_ops::will_rename(p.server().workspace, {{p.uri("rtl/m.svh"), p.uri("rtl/m2.svh")}});
    // The request answers with the edit or fails, never with null.
    const Outcome answer =
        handle_will_rename_files(p.server(), {{{p.uri("rtl/m.svh"), p.uri("rtl/m2.svh")}}});
    if (!c.refusal.empty()) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.refusal) << c.name;
      EXPECT_FALSE(answer) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    ASSERT_TRUE(result->edit) << c.name;
    EXPECT_EQ(p.edits(protocol::to_json(*result->edit, kChanges, {})), c.edits) << c.name;
    ASSERT_TRUE(answer) << c.name;
    EXPECT_FALSE(answer->is_null()) << c.name;
  }
}

// rtl/k.sv: a class of `functions` functions, each pasting rtl/m.svh
// before it reads the member `x`; the project indexed.
void write_class_pasting(Project& p, std::size_t functions) {
  p.write("rtl/m.svh", "`ifndef M_SVH\n`define M_SVH\nint x = 3;\n`endif\n");
  std::string cls = "class k;\nint x = 1;\n";
  for (std::size_t k = 0; k < functions; ++k)
    cls += fmt::format("function int g{}();\n`include \"m.svh\"\nreturn x;\nendfunction\n", k);
  p.write("rtl/k.sv", cls + "endclass\n");
  p.index();
}

// A class whose every function pastes the moved header: each directive's
// new spelling is checked by reading its own line again, not the whole
// class once per directive.
TEST(WillRenameFiles, ReadsEachRespelledDirectiveOnItsOwnLine) {
  constexpr std::size_t kFunctions = 400;
  Project p;
  write_class_pasting(p, kFunctions);
  const std::uint64_t before = file_ops::bytes_read_again();
  const std::uint64_t copied_before = file_ops::bytes_copied();
  const auto moved = file_ops::will_rename(p.server().workspace, {{p.uri("rtl/m.svh"), p.uri("rtl/m2.svh")}});
  ASSERT_TRUE(moved) << moved.error();
  ASSERT_TRUE(moved->edit);
  EXPECT_EQ(p.edits(protocol::to_json(*moved->edit, kChanges, {})).size(), kFunctions);
  EXPECT_LE(file_ops::bytes_read_again() - before, 32 * kFunctions);
  // Nor is the whole class copied to put each new spelling in place.
  EXPECT_LE(file_ops::bytes_copied() - copied_before, 32 * kFunctions);
}

// The same class open in the editor: whether the file on disk holds a lone
// "\r" is asked once for the class, not once per directive it respells.
TEST(WillRenameFiles, AsksOnceWhetherAnOpenIncluderHoldsALoneCr) {
  constexpr std::size_t kFunctions = 200;
  Project p;
  write_class_pasting(p, kFunctions);
  p.open("rtl/k.sv");
  const std::uint64_t status = tarvek_core::fs::status_calls();
  const auto moved = file_ops::will_rename(p.server().workspace, {{p.uri("rtl/m.svh"), p.uri("rtl/m2.svh")}});
  ASSERT_TRUE(moved) << moved.error();
  ASSERT_TRUE(moved->edit);
  EXPECT_EQ(p.edits(protocol::to_json(*moved->edit, kChanges, {})).size(), kFunctions);
  EXPECT_LE(tarvek_core::fs::status_calls() - status, 8u);
}

// An include folder reached through a link retargeted between two requests
// of one session: the next request reads the folder the link names now, as
// a server started afresh does. Before, the kept listing of the old target
// made the directive lead to one file and the move edit it to a name
// verilator could not find.
TEST(WillRenameFiles, ReadsAnIncludeFolderThroughARetargetedLink) {
  Project p;
  p.write("files.f", "+incdir+ip/inc\nrtl/top.sv\n");
  p.write("tarvek.toml", "filelist = \"files.f\"\n");
  p.write("rtl/top.sv", "module top;\n`include \"h.svh\"\nendmodule\n");
  p.write("rtl/h.svh", "localparam int W = 4;\n");
  p.write("ip/v1/other.svh", "localparam int V = 1;\n");
  p.write("ip/v2/h.svh", "localparam int W = 8;\n");
  p.link("v1", "ip/inc");
  p.index();
  const std::string top = p.open("rtl/top.sv");
  const auto definition = [&] {
    const Json at = p.position("rtl/top.sv", "h.svh");
    const Json found = ok(handle_definition(
        p.server(), {{top}, {at["line"].get<std::uint32_t>(), at["character"].get<std::uint32_t>()}}));
    std::vector<std::string> out;
    const std::string prefix = p.uri("") + "/";
    for (const Json& l : found) out.push_back(l["uri"].get<std::string>().substr(prefix.size()));
    return out;
  };
  const std::vector<params::FileRename> move = {{p.uri("rtl/h.svh"), p.uri("rtl/h2.svh")}};
  EXPECT_EQ(definition(), (std::vector<std::string>{"rtl/h.svh"}));
  ASSERT_TRUE(file_ops::will_rename(p.server().workspace, move));

  p.link("v2", "ip/inc");
  EXPECT_EQ(definition(), (std::vector<std::string>{"rtl/h.svh", "ip/inc/h.svh"}));
  const auto moved = file_ops::will_rename(p.server().workspace, move);
  ASSERT_FALSE(moved);
  EXPECT_EQ(
      moved.error(),
      "the `include at rtl/top.sv:2 may name rtl/h.svh or ip/inc/h.svh: tools look beside the including "
      "file, in the folder they run from and along the include folders in orders of their own, so tarvek "
      "cannot tell which of them the design reads, nor spell the include so that it names the moved file "
      "alone; no edits were made.");
}

// N include folders each holding its own header, each included by its own
// file: indexing the project and moving a header ask about a few files per
// directive, not about every folder for each.
TEST(WillRenameFiles, LooksEachDirectiveUpAmongManyFolders) {
  constexpr std::size_t kFolders = 2000;
  Project p;
  std::string list;
  for (std::size_t k = 0; k < kFolders; ++k) list += fmt::format("+incdir+inc{}\n", k);
  for (std::size_t k = 0; k < kFolders; ++k) {
    p.write(fmt::format("inc{0}/h{0}.svh", k), fmt::format("localparam int W{} = 1;\n", k));
    p.write(fmt::format("u{}.sv", k), fmt::format("module u{0};\n`include \"h{0}.svh\"\nendmodule\n", k));
    list += fmt::format("u{}.sv\n", k);
  }
  p.write("files.f", list);
  p.write("tarvek.toml", "filelist = \"files.f\"\n");
  const std::uint64_t before = tarvek_core::include_search::counts().probes;
  p.index();
  const std::uint64_t indexed = tarvek_core::include_search::counts().probes;
  EXPECT_LE(indexed - before, 4 * kFolders);
  const auto moved =
      file_ops::will_rename(p.server().workspace, {{p.uri("inc7/h7.svh"), p.uri("inc7/h7b.svh")}});
  ASSERT_TRUE(moved) << moved.error();
  ASSERT_TRUE(moved->edit);
  EXPECT_EQ(p.edits(protocol::to_json(*moved->edit, kChanges, {})),
            std::vector<std::string>{"u7.sv 1:10-1:16 -> h7b.svh"});
  // The headers the list reaches are read again, each directive asked
  // about once, and the moved file's directive along every folder after
  // the move.
  EXPECT_LE(tarvek_core::include_search::counts().probes - indexed, 8 * kFolders);
}

// Include folders reached through a link, one of them missing, or an
// include spelled below every include folder where one holds that folder:
// a warm request lists no folder again, and asks the system about the link
// and the missing folders no more than a list of real folders asks about
// anything, a few look-ups where a check per folder beneath the link, or
// every folder listed again, costs hundreds.
TEST(WillRenameFiles, WarmRequestsListNoFolderAgain) {
  constexpr std::size_t kFolders = 200;
  enum class Missing { none, include_folder, below_each };
  const auto costs = [&](bool through_link, Missing missing) {
    Project p;
    const std::string at = through_link ? "hw" : "real";
    std::string list;
    for (std::size_t k = 0; k < kFolders; ++k) list += fmt::format("+incdir+{}/inc{}\n", at, k);
    if (missing == Missing::include_folder) list += fmt::format("+incdir+{}/gone\n", at);
    for (std::size_t k = 0; k < kFolders; ++k) {
      p.write(fmt::format("real/inc{0}/h{0}.svh", k), fmt::format("localparam int W{} = 1;\n", k));
      p.write(fmt::format("real/inc{0}/u{0}.sv", k),
              fmt::format("module u{0};\n`include \"h{0}.svh\"\n{1}endmodule\n", k,
                          k < 3 ? "  leaf l ();\n" : ""));
      list += fmt::format("{0}/inc{1}/u{1}.sv\n", at, k);
    }
    // The same files either way: only the folder the header is spelled in differs.
    const std::string header = missing == Missing::below_each ? "sub/x.svh" : "x.svh";
    p.write("real/inc0/" + header, "localparam int X = 1;\n");
    p.write("other.sv", fmt::format("module other;\n`include \"{}\"\nendmodule\n", header));
    list += "other.sv\n";
    p.write("leaf.sv", "module leaf (input logic clk);\nendmodule\n");
    p.write("files.f", list + "leaf.sv\n");
    p.write("tarvek.toml", "filelist = \"files.f\"\n");
    if (through_link) p.link("real", "hw");
    p.index();
    const std::string leaf = p.open("leaf.sv");
    const std::vector<params::FileRename> move = {{p.uri(at + "/inc7/h7.svh"), p.uri(at + "/inc7/h7b.svh")}};
    const std::function<bool()> requests[] = {
        [&] { return file_ops::will_rename(p.server().workspace, move).ok(); },
        [&] {
          return ports::execute(p.server(), "tarvek.addPort", {leaf, "leaf", "input logic en"}).ok();
        },
    };
    std::vector<std::uint64_t> calls;
    for (const auto& request : requests) {
      EXPECT_TRUE(request()) << at << ", request " << calls.size();
      const std::uint64_t status = tarvek_core::fs::status_calls();
      const std::uint64_t listings = tarvek_core::fs::listings();
      EXPECT_TRUE(request()) << at << ", request " << calls.size();
      EXPECT_EQ(tarvek_core::fs::listings() - listings, 0u) << at << ", request " << calls.size();
      calls.push_back(tarvek_core::fs::status_calls() - status);
    }
    return calls;
  };
  const std::vector<std::uint64_t> real = costs(false, Missing::none);
  const struct {
    const char* name;
    bool through_link;
    Missing missing;
  } cases[] = {
      {"one include folder missing", false, Missing::include_folder},
      {"an include spelled below each include folder", false, Missing::below_each},
      {"through a link", true, Missing::none},
      {"through a link, one include folder missing", true, Missing::include_folder},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint64_t> other = costs(c.through_link, c.missing);
    for (std::size_t r = 0; r < real.size(); ++r)
      EXPECT_LE(other[r], real[r] + 8) << c.name << ", request " << r;
  }
}

TEST(WillRenameFiles, TwoIncludersOfOneDocumentAreRefusedNotMerged) {
  Project p;
  p.write("rtl/defs.vh", "");
  p.write("rtl/dup.sv", "`include \"defs.vh\"\n");
  p.write("rtl\\dup.sv", "`include \"rtl/defs.vh\"\n");
  p.index();
  const auto got =
      file_ops::will_rename(p.server().workspace, {{p.uri("rtl/defs.vh"), p.uri("rtl/sub/defs.vh")}});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(),
            fmt::format("tarvek found {} and {} to be one document to the editor; no edits were made.",
                        p.path("rtl/dup.sv"), p.path("rtl\\dup.sv")));
  const Outcome answer =
      handle_will_rename_files(p.server(), {{{p.uri("rtl/defs.vh"), p.uri("rtl/sub/defs.vh")}}});
  ASSERT_FALSE(answer);
}

// The include updates of a file rename carry the version of an open
// includer and null for a closed one, the open one first: the request names
// no document of them.
TEST(WillRenameFiles, VersionedForAClientThatDeclaresDocumentChanges) {
  Project p(versioned());
  const std::string includer = "`include \"defs.vh\"\nmodule top;\nendmodule\n";
  p.write("rtl/top.sv", includer);
  p.write("rtl/other.sv", "`include \"defs.vh\"\nmodule other;\nendmodule\n");
  p.write("rtl/defs.vh", "");
  p.index();
  p.did_open(p.uri("rtl/top.sv"), includer, 7);
  const Json answer =
      p.ask("workspace/willRenameFiles",
            {{"files",
              Json::array({{{"oldUri", p.uri("rtl/defs.vh")}, {"newUri", p.uri("rtl/common/defs.vh")}}})}});
  const Json& edit = answer.at("result");
  EXPECT_EQ(versions(p, edit), (std::vector<std::string>{"rtl/top.sv 7", "rtl/other.sv null"}));
  EXPECT_EQ(
      edit["documentChanges"][0]["edits"],
      Json::parse(R"([{"range": {"start": {"line": 0, "character": 10}, "end": {"line": 0, "character": 17}},
                             "newText": "common/defs.vh"}])"));
}

}  // namespace actions_test
}  // namespace tarvek_server::server
