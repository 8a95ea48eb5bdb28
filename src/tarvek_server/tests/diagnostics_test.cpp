// The diagnostics of open documents: what one list holds and in which order,
// how a lint finding reads on the wire, push and pull.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_client.h"
#include "tarvek_server/features/lint.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {
namespace diagnostics_test {

using namespace tarvek_server::memory_client;

// A server with the peer end of its in-memory connection. The helpers pass messages straight to
// the server, and a test reads what the server sent back from `peer`.
struct Fixture {
  connection::MemoryPeer peer;
  std::unique_ptr<Server> server;

  // ASSERT_TRUE can only return from a void function, so a failure here ends this helper and not
  // the test that called it.
  void notify(const std::string& method, Json params) {
    ASSERT_TRUE(server->process_batch({notification(method, std::move(params))}));
  }
  void open(const std::string& uri, const std::string& text) {
    notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}});
  }
  // The change carries no range, so `text` replaces the whole document. The version is 2 on each
  // call, one above that of open().
  void change(const std::string& uri, const std::string& text) {
    notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", text}}}}});
  }
  void close(const std::string& uri) { notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}); }
  // Calls the handler directly, without a request message. A failed outcome is recorded and turned
  // into a null Json, so the caller's comparisons fail instead of reading an absent value.
  Json pull(const std::string& uri, std::optional<std::string> previous) {
    params::DocumentDiagnosticParams p;
    p.text_document.uri = uri;
    p.previous_result_id = std::move(previous);
    auto outcome = handle_document_diagnostic(*server, p);
    EXPECT_TRUE(outcome);
    return outcome ? *outcome : Json();
  }
};

Fixture make_server(bool pull = false) {
  auto [connection, peer] = connection::Connection::memory();
  Fixture f{peer, std::make_unique<Server>(state::Workspace{}, connection,
                                           protocol::ClientCapabilities{.pull_diagnostics = pull})};
  f.server->workspace.roots = {"/root"};  // no reindex on open
  return f;
}

// An LSP range: lines and characters count from 0 and the end is exclusive, so at(1, 7, 1, 8)
// covers one character.
Json at(int l1, int c1, int l2, int c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

// `count` sequence declarations whose argument is itself typed `sequence`:
// they parse cleanly, but on tokens alone each outer `sequence` stays open.
std::string sequences(int count) {
  std::string out;
  // Each declaration takes exactly three lines. The pairing test computes its expected lines from
  // that.
  for (int i = 0; i < count; ++i)
    out += "sequence s" + std::to_string(i) + "(sequence x);\n  x;\nendsequence\n";
  return out;
}

const std::string kUnclosedSequence =
    "`sequence` has no matching `endsequence` \u2014 is an `endsequence` missing?";

// The list has three blocks in a fixed order. Pairing findings appear only beside a parse error,
// and at most 20 of them; lint findings follow in either case.
TEST(Diagnostics, ParseErrorsThenTwentyPairingFindingsThenLint) {
  struct Case {
    std::string name;
    std::string body;
    std::size_t errors;
    std::size_t pairing;
  };
  // The first and third bodies hold the same 25 sequences. Only the broken `wire w = ;` makes
  // their unmatched keywords count, and the cap then cuts 25 to 20.
  const Case cases[] = {
      {"one parse error, 25 unmatched", "  wire w = ;\n" + sequences(25), 1, 20},
      {"one parse error, 3 unmatched", "  wire w = ;\n" + sequences(3), 1, 3},
      {"clean parse, 25 unmatched", sequences(25), 0, 0},
  };
  for (const Case& c : cases) {
    auto f = make_server();
    const std::string uri = "file:///root/top.sv";
    // The tab gives the lint run one finding whatever else it reports.
    f.server->workspace.set_document(uri, "module top;\n\twire t;\n" + c.body + "endmodule\n");
    const Json list = f.server->diagnostics_of(uri);

    const state::Document& d = *f.server->workspace.document(uri);
    const auto& findings = d.findings;
    // The exact sum shows that nothing else is in the list. It has to be an ASSERT, because the
    // loops below index the list by these counts.
    ASSERT_EQ(list.size(), c.errors + c.pairing + findings.size()) << c.name << "\n" << list.dump(1);
    std::size_t i = 0;
    for (; i < c.errors; ++i) {
      EXPECT_EQ(list[i]["severity"], 1) << c.name;
      EXPECT_EQ(list[i]["range"], at(2, 11, 2, 12)) << c.name;
      EXPECT_FALSE(list[i].contains("code")) << c.name;
    }
    // The openers with the lowest offsets: the first line of each declaration.
    for (std::size_t n = 0; n < c.pairing; ++n, ++i) {
      const int line = 3 + 3 * static_cast<int>(n);
      const Json want = {{"range", at(line, 0, line, 8)},
                         {"severity", 2},
                         {"source", "tarvek"},
                         {"message", kUnclosedSequence}};
      EXPECT_EQ(list[i], want) << c.name << " pairing finding " << n;
    }
    bool tab = false;
    for (const auto& finding : findings) {
      // Compared one by one in the order the document stores them, so the published list must
      // neither sort nor drop a lint finding.
      EXPECT_EQ(list[i++], lint::diagnostic(d.positions(), finding)) << c.name;
      tab = tab || finding.rule == "no-tabs";
    }
    EXPECT_TRUE(tab) << c.name;
    for (const Json& item : list) EXPECT_EQ(item["source"], "tarvek") << c.name;
  }
}

TEST(Diagnostics, StrayAndUnclosedKeywordsOfABrokenText) {
  auto f = make_server();
  const std::string uri = "file:///root/m.sv";
  f.server->workspace.set_document(uri, "module m;\n  initial fork\nendmodule\nendcase\n");
  std::vector<std::string> warnings;
  for (const Json& item : f.server->diagnostics_of(uri)) {
    // Severity 2 without a code singles out the pairing findings: parse errors have severity 1,
    // and lint findings carry their rule as the code.
    if (item["severity"] == 2 && !item.contains("code")) warnings.push_back(item["message"]);
  }
  // An opener left open and a closer without an opener are worded differently, and they come in
  // text order. The unclosed `fork` does not keep `endmodule` from pairing with `module`, as
  // neither is reported.
  EXPECT_EQ(warnings, (std::vector<std::string>{"`fork` has no matching `join` \u2014 is a `join` missing?",
                                                "`endcase` has no matching `case`"}));
}

TEST(Diagnostics, TextThatDoesNotLexHasNoPairingFindings) {
  auto f = make_server();
  const std::string uri = "file:///root/m.sv";
  // The open comment leaves the document without tokens, so the unclosed `begin` cannot be
  // reported. The tab before it still is.
  f.server->workspace.set_document(uri, "module m;\n\tbegin\n/* never closed");
  ASSERT_TRUE(f.server->workspace.document(uri)->tokens.tokens().empty());
  std::vector<std::string> kinds;
  for (const Json& item : f.server->diagnostics_of(uri)) {
    kinds.push_back(item["severity"] == 1 ? "error" : item.value("code", std::string("pairing")));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"error", "no-tabs"}));
}

TEST(Diagnostics, LintFindingOnTheWire) {
  auto f = make_server();
  const std::string uri = "file:///root/m.sv";
  // The emoji takes two UTF-16 units (four bytes), so the tab is at character 7.
  f.server->workspace.set_document(uri, "module m;\n  // \xF0\x9F\x98\x80\tx\nendmodule\n");
  const Json list = f.server->diagnostics_of(uri);
  ASSERT_EQ(list.size(), 1u) << list.dump(1);
  // Two spaces, two slashes and a space fill characters 0 to 4 and the emoji 5 and 6. Counted in
  // bytes, the tab would be at 9.
  EXPECT_EQ(list[0], (Json{{"range", at(1, 7, 1, 8)},
                           {"severity", 2},
                           {"code", "no-tabs"},
                           {"source", "tarvek"},
                           {"message", "tab character; indent with spaces"}}));
  // A document that is not open gives an empty array, not null.
  EXPECT_EQ(f.server->diagnostics_of("file:///root/other.sv"), Json::array());
}

// A tab inside a string is data wherever the string stands: in a macro
// definition's body (a `"...`" stringification too, over continuation
// lines) or in a macro use's arguments. The published list has no no-tabs
// finding for one; the tab beside them still has its finding.
TEST(Diagnostics, NoTabFindingInsideStringsOfDefinesAndMacroArguments) {
  auto f = make_server();
  const std::string uri = "file:///root/s.sv";
  f.open(uri,
         "`define MSG \"a\tb\"\n"
         "`define NAME(x) \\\n  `\"x\t=\t%0d`\"\n"
         "module m;\n"
         "  initial `uvm_name(\"e\tf\");\n"
         "  initial `uvm_info(\"id\", $sformatf(\"g\th\"),\tUVM_LOW)\n"
         "endmodule\n");
  const std::vector<Json> frames = sent_json(f.peer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["method"], "textDocument/publishDiagnostics");
  std::vector<Json> tabs;
  for (const Json& d : frames[0]["params"]["diagnostics"]) {
    if (d.value("code", "") == "no-tabs") tabs.push_back(d["range"]);
  }
  EXPECT_EQ(tabs, (std::vector<Json>{at(5, 43, 5, 44)})) << frames[0].dump(1);
}

// The result id is the workspace's generation written as text. Each open and each change adds one,
// so one id covers all documents.
TEST(Diagnostics, PullAnswersByGeneration) {
  auto f = make_server(/*pull=*/true);
  const std::string a = "file:///root/a.sv";
  const std::string b = "file:///root/b.sv";
  f.open(a, "module a;\n\t// tab\nendmodule\n");
  f.open(b, "module b;\nendmodule\n");
  ASSERT_EQ(f.server->generation, 2u);

  const Json full = f.pull(a, std::nullopt);
  EXPECT_EQ(full["kind"], "full");
  EXPECT_EQ(full["resultId"], "2");
  ASSERT_EQ(full["items"].size(), 1u);
  EXPECT_EQ(full["items"][0]["code"], "no-tabs");
  // An id equal to the current generation gets a short answer without items. A different one, such
  // as the older "1", gets the full list again.
  EXPECT_EQ(f.pull(a, "2"), (Json{{"kind", "unchanged"}, {"resultId", "2"}}));
  EXPECT_EQ(f.pull(a, "1")["kind"], "full");

  f.change(b, "module b;\nendmodule\n");  // another document; the id is shared
  // The change to b moved the generation to 3, so a's id "2" is stale although its items are the
  // same as before.
  EXPECT_EQ(f.pull(a, "2"), (Json{{"kind", "full"}, {"resultId", "3"}, {"items", full["items"]}}));
  EXPECT_EQ(f.pull(a, "3")["kind"], "unchanged");
  EXPECT_EQ(f.pull("file:///root/closed.sv", std::nullopt),
            (Json{{"kind", "full"}, {"resultId", "3"}, {"items", Json::array()}}));
  EXPECT_EQ(f.pull("file:///root/closed.sv", "3")["kind"], "unchanged");  // the id alone decides

  params::WorkspaceDiagnosticParams all;
  // The ids are given with b first, but the report lists a first. Each id is matched by its URI:
  // "3" is current for b, and "2" is stale for a.
  all.previous_result_ids = {{b, "3"}, {a, "2"}};
  EXPECT_EQ(
      f.server->workspace_report(all),
      (Json{
          {"items",
           {{{"kind", "full"}, {"uri", a}, {"version", nullptr}, {"resultId", "3"}, {"items", full["items"]}},
            {{"kind", "unchanged"}, {"uri", b}, {"version", nullptr}, {"resultId", "3"}}}}}));
  // The workspace report covers open documents only, so nothing is left after both are closed.
  f.close(a);
  f.close(b);
  EXPECT_EQ(f.server->workspace_report({}), (Json{{"items", Json::array()}}));
  EXPECT_TRUE(sent(f.peer).empty()) << "a pulling client is never pushed to";
}

// Runs the same calls for both kinds of client. A pulling client gets no frame from any of them,
// not even from a direct send.
TEST(Diagnostics, PushUnlessTheClientPulls) {
  const std::string uri = "file:///root/m.sv";
  for (const bool pull : {false, true}) {
    auto f = make_server(pull);
    f.open(uri, "module m;\n\t// tab\nendmodule\n");
    f.server->publish(uri);
    // publish() sends nothing for a document that is not open, here and again after the close
    // below. send_diagnostics() does not look at that and sends what it is given.
    f.server->publish("file:///root/closed.sv");
    f.server->send_diagnostics("file:///root/closed.sv", Json::array());
    f.close(uri);
    f.server->publish(uri);
    const std::vector<Json> frames = sent_json(f.peer);
    if (pull) {
      EXPECT_TRUE(frames.empty());
      continue;
    }
    // The open, the publish, the send for the closed URI and the close.
    ASSERT_EQ(frames.size(), 4u);
    for (const Json& frame : frames) EXPECT_EQ(frame["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ(frames[0]["params"], frames[1]["params"]);
    EXPECT_FALSE(frames[0]["params"].contains("version"));
    EXPECT_EQ(frames[0]["params"]["diagnostics"][0]["code"], "no-tabs");
    const Json cleared = {{"uri", uri}, {"diagnostics", Json::array()}};
    EXPECT_EQ(frames[2]["params"], (Json{{"uri", "file:///root/closed.sv"}, {"diagnostics", Json::array()}}));
    // Closing publishes an empty list, which clears the findings the client still shows for the
    // file.
    EXPECT_EQ(frames[3]["params"], cleared);
  }
}

}  // namespace diagnostics_test
}  // namespace tarvek_server::server
