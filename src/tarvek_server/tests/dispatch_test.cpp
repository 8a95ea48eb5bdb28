/*
 * Sends requests to a server and checks the exact JSON of each answer: which methods are known,
 * how bad parameters are refused and what the commands do. Most tests call Server::request through
 * a fixture, which bypasses the connection, so the memory peer holds only what the server sends on
 * its own, such as diagnostics, log messages and its own requests. The command tests also call the
 * server's methods directly and set its request counter, to know the ids it will use. Opening a
 * document pushes diagnostics, so a test that later checks for silence has to read those frames
 * first.
 */
#include <gtest/gtest.h>

#include "memory_client.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {
namespace dispatch_test {

using namespace tarvek_server::memory_client;

struct Fixture {
  connection::MemoryPeer peer;
  std::unique_ptr<Server> server;

  // The response to one request, as JSON without "jsonrpc" and "id".
  Json ask(const std::string& method, Json params) {
    // The id is 1 on every call, since the answer is returned directly and never matched by id.
    // With "jsonrpc" and "id" erased, only "result" or "error" is left to compare.
    Json r = message::to_json(server->request(message::Request{1, method, std::move(params)}));
    r.erase("jsonrpc");
    r.erase("id");
    return r;
  }
  void open(const std::string& uri, const std::string& text) {
    // Handed to the server as a decoded notification. The diagnostics this pushes stay in the peer
    // until a test reads them.
    server->notification(message::Notification{
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "verilog"}, {"version", 1}, {"text", text}}}}});
  }
};

Fixture make_server(protocol::ClientCapabilities client = {}) {
  auto [connection, peer] = connection::Connection::memory();
  Fixture f{peer, std::make_unique<Server>(state::Workspace{}, connection, client)};
  f.server->workspace.roots = {"/root"};
  return f;
}

// error() and result() build the shape that ask() leaves. Whole objects are compared, so an extra
// member such as "data" would fail a test.
Json error(int code, const std::string& message) {
  return {{"error", {{"code", code}, {"message", message}}}};
}
Json result(Json value) { return {{"result", std::move(value)}}; }

// The smallest parameters that decode, shared by the tables below. The tests decide whether this
// document is open.
const Json kDoc = {{"uri", "file:///root/a.sv"}};
const Json kPos = {{"line", 0}, {"character", 0}};
const Json kRange = {{"start", kPos}, {"end", kPos}};
const Json kOptions = {{"tabSize", 2}, {"insertSpaces", true}};
const Json kItem = {
    {"name", "m"}, {"kind", 5}, {"uri", "file:///root/a.sv"}, {"range", kRange}, {"selectionRange", kRange}};

// Runs each method twice on a server without open documents: with valid parameters, which must
// decode and give the quiet answer in the table, and with null, which must be refused.
TEST(Dispatch, EveryMethodDecodesAndAnswers) {
  struct Case {
    std::string method;
    Json params;
    Json answer;  // for a document that is not open
  };
  const Json at = {{"textDocument", kDoc}, {"position", kPos}};
  const Json doc = {{"textDocument", kDoc}};
  const Json ranged = {{"textDocument", kDoc}, {"range", kRange}};
  const Json empty = Json::array();
  // In JSON null and an empty array are different values, so each row fixes which of the two the
  // method gives when it has nothing to say.
  const Case cases[] = {
      {"textDocument/formatting", {{"textDocument", kDoc}, {"options", kOptions}}, nullptr},
      {"textDocument/rangeFormatting",
       {{"textDocument", kDoc}, {"range", kRange}, {"options", kOptions}},
       nullptr},
      {"textDocument/rangesFormatting",
       {{"textDocument", kDoc}, {"ranges", empty}, {"options", kOptions}},
       nullptr},
      {"textDocument/onTypeFormatting",
       {{"textDocument", kDoc}, {"position", kPos}, {"ch", ";"}, {"options", kOptions}},
       empty},
      {"textDocument/willSaveWaitUntil", {{"textDocument", kDoc}, {"reason", 1}}, nullptr},
      {"textDocument/hover", at, nullptr},
      {"textDocument/definition", at, empty},
      {"textDocument/typeDefinition", at, empty},
      {"textDocument/linkedEditingRange", at, nullptr},
      {"textDocument/documentLink", doc, empty},
      {"textDocument/references",
       {{"textDocument", kDoc}, {"position", kPos}, {"context", {{"includeDeclaration", true}}}},
       empty},
      {"textDocument/documentHighlight", at, nullptr},
      {"textDocument/foldingRange", doc, nullptr},
      {"textDocument/inlayHint", ranged, empty},
      {"textDocument/semanticTokens/full", doc, nullptr},
      {"textDocument/semanticTokens/full/delta",
       {{"textDocument", kDoc}, {"previousResultId", "1"}},
       nullptr},
      {"textDocument/semanticTokens/range", ranged, nullptr},
      {"textDocument/documentSymbol", doc, nullptr},
      {"textDocument/codeAction",
       {{"textDocument", kDoc}, {"range", kRange}, {"context", {{"diagnostics", empty}}}},
       nullptr},
      {"tarvek/scopePairs", doc, nullptr},
      {"textDocument/prepareRename", at, nullptr},
      {"textDocument/rename", {{"textDocument", kDoc}, {"position", kPos}, {"newName", "b"}}, nullptr},
      {"textDocument/codeLens", doc, nullptr},
      {"workspace/executeCommand", {{"command", "tarvek.showInstantiations"}, {"arguments", {"top"}}}, empty},
      {"textDocument/diagnostic", doc, {{"kind", "full"}, {"resultId", "0"}, {"items", empty}}},
      {"workspace/diagnostic", {{"previousResultIds", empty}}, {{"items", empty}}},
      {"textDocument/selectionRange", {{"textDocument", kDoc}, {"positions", {kPos}}}, nullptr},
      {"textDocument/completion", at, nullptr},
      {"textDocument/inlineCompletion", at, nullptr},
      {"textDocument/signatureHelp", at, nullptr},
      {"textDocument/prepareCallHierarchy", at, nullptr},
      {"callHierarchy/incomingCalls", {{"item", kItem}}, empty},
      {"callHierarchy/outgoingCalls", {{"item", kItem}}, empty},
      {"textDocument/prepareTypeHierarchy", at, nullptr},
      {"typeHierarchy/supertypes", {{"item", kItem}}, empty},
      {"typeHierarchy/subtypes", {{"item", kItem}}, empty},
      {"workspace/willRenameFiles",
       {{"files", {{{"oldUri", "file:///a.sv"}, {"newUri", "file:///b.sv"}}}}},
       nullptr},
      {"workspace/symbol", {{"query", ""}}, empty},
  };
  // Adding or removing a row means changing this number too.
  ASSERT_EQ(std::size(cases), 38u);
  for (const Case& c : cases) {
    // A new server for each row, so that no answer depends on the requests before it.
    auto f = make_server();
    EXPECT_EQ(f.ask(c.method, c.params), result(c.answer)) << c.method;
    // Parameters that are missing never reach a handler.
    const Json missing = f.ask(c.method, nullptr);
    // Refused with the invalid-params code even where the valid request gives null, so a decoding
    // failure cannot pass for an empty answer.
    EXPECT_EQ(missing["error"]["code"], -32602) << c.method;
    EXPECT_TRUE(sent(f.peer).empty()) << c.method;
  }
}

// Names are neither trimmed nor case-folded, and the start of a longer name, such as
// `textDocument/semanticTokens`, is no match. The message repeats the name as it came, which is
// why the one with a leading space shows two spaces after the colon. The last row sends the same
// parameters under the right name and succeeds.
TEST(Dispatch, MethodsMatchExactly) {
  struct Case {
    std::string method;
    Json want;
  };
  const Case cases[] = {
      {"TextDocument/hover", error(-32601, "unhandled method: TextDocument/hover")},
      {"textDocument/hover ", error(-32601, "unhandled method: textDocument/hover ")},
      {" textDocument/hover", error(-32601, "unhandled method:  textDocument/hover")},
      {"textDocument/Hover", error(-32601, "unhandled method: textDocument/Hover")},
      {"", error(-32601, "unhandled method: ")},
      {"initialize", error(-32601, "unhandled method: initialize")},
      {"textDocument/semanticTokens", error(-32601, "unhandled method: textDocument/semanticTokens")},
      {"textDocument/hover", result(nullptr)},
  };
  const Json at = {{"textDocument", kDoc}, {"position", kPos}};
  for (const Case& c : cases) {
    auto f = make_server();
    EXPECT_EQ(f.ask(c.method, at), c.want) << "method=\"" << c.method << "\"";
  }
}

// Parameters may be an object, read by field name, or an array, read by position. An array must
// have exactly as many elements as the struct has fields: two where three are wanted fails on the
// length, before any missing field is named. A negative line fails because positions are unsigned.
TEST(Dispatch, InvalidParamsCarryTheReadersText) {
  struct Case {
    std::string method;
    Json params;
    std::string message;
  };
  const Case cases[] = {
      {"textDocument/rangesFormatting", nullptr,
       "invalid type: null, expected struct RangesFormattingParams"},
      {"textDocument/rangesFormatting",
       {{"textDocument", kDoc}, {"ranges", Json::array()}},
       "missing field `options`"},
      {"textDocument/rangesFormatting",
       {kDoc, Json::array()},
       "invalid length 2, expected struct RangesFormattingParams with 3 elements"},
      {"tarvek/scopePairs", Json::array(),
       "invalid length 0, expected struct ScopePairsParams with 1 element"},
      {"textDocument/hover", {{"textDocument", kDoc}}, "missing field `position`"},
      {"textDocument/hover",
       {{"textDocument", kDoc}, {"position", {{"line", -1}, {"character", 0}}}},
       "invalid value: integer `-1`, expected u32"},
  };
  for (const Case& c : cases) {
    auto f = make_server();
    // The reader's message is passed on unchanged, without the "tarvek: " prefix that failed
    // commands get.
    EXPECT_EQ(f.ask(c.method, c.params), error(-32602, c.message)) << c.method << " " << c.params.dump();
  }
}

TEST(Dispatch, RenameArm) {
  auto f = make_server();
  const Json rename = {{"textDocument", {{"uri", "untitled:1"}}}, {"position", kPos}, {"newName", "b"}};
  // Rename looks for the document first. While it is not open the answer is a plain null, and the
  // unsaved URI is no error yet.
  EXPECT_EQ(f.ask("textDocument/rename", rename), result(nullptr));  // not open
  // The open pushes diagnostics. They are read and dropped before the rename, so that the last
  // check sees only what the rename itself sends.
  f.open("untitled:1", "module m; endmodule\n");
  (void)sent(f.peer);
  EXPECT_EQ(f.ask("textDocument/rename", rename),
            error(-32803, "tarvek: tarvek can only rename inside a saved file."));
  EXPECT_TRUE(sent(f.peer).empty());
}

// The command name is checked before its arguments and is case-sensitive: `tarvek.AddPort` with a
// number as argument is refused for its name. A missing module name and an empty one get the same
// message, and arguments after the first are ignored, so "top" followed by 3 is accepted.
TEST(Dispatch, CommandRefusals) {
  struct Case {
    Json params;
    Json want;
  };
  const Case cases[] = {
      {{{"command", "foo"}}, error(-32803, "tarvek: `foo` is not a tarvek command.")},
      {{{"command", "tarvek.AddPort"}, {"arguments", {1}}},
       error(-32803, "tarvek: `tarvek.AddPort` is not a tarvek command.")},
      {{{"command", "tarvek.showInstantiations"}},
       error(-32803, "tarvek: tarvek.showInstantiations wants a module name as its first argument.")},
      {{{"command", "tarvek.showInstantiations"}, {"arguments", {""}}},
       error(-32803, "tarvek: tarvek.showInstantiations wants a module name as its first argument.")},
      {{{"command", "tarvek.showInstantiations"}, {"arguments", {"top", 3}}}, result(Json::array())},
  };
  for (const Case& c : cases) {
    // Both capabilities are on, so the server could send an edit or a show request. The empty peer
    // then shows that neither a refusal nor an empty result does.
    auto f = make_server({.apply_edit = true, .show_document = true});
    EXPECT_EQ(f.ask("workspace/executeCommand", c.params), c.want) << c.params.dump();
    EXPECT_TRUE(sent(f.peer).empty()) << c.params.dump();
  }
}

// Each site spans characters 1 to 4 of its line, so the sites differ only in URI and line.
protocol::Location site(const std::string& uri, std::uint32_t line) { return {uri, {{line, 1}, {line, 4}}}; }

TEST(Dispatch, ShowInstantiationsShowsTheFirstSite) {
  for (const bool show : {true, false}) {
    auto f = make_server({.show_document = show});
    // The counter is set so that the id is known: the next request takes 4 and becomes "tarvek-4".
    f.server->request_counter = 4;
    auto answer = f.server->show_instantiations(
        {site("file:///b.sv", 3), site("file:///a.sv", 1), site("file:///c.sv", 2)});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), 3u);
    EXPECT_EQ((*answer)[0]["uri"], "file:///b.sv");
    const std::vector<Json> frames = sent_json(f.peer);
    // Without the capability the client still gets all three sites as the answer; only the request
    // to show one is left out.
    if (!show) {
      EXPECT_TRUE(frames.empty());
      continue;
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]["method"], "window/showDocument");
    EXPECT_EQ(frames[0]["id"], "tarvek-4");
    EXPECT_EQ(frames[0]["params"], Json::parse(R"({"uri": "file:///b.sv", "takeFocus": true,
                  "selection": {"start": {"line": 3, "character": 1}, "end": {"line": 3, "character": 4}}})"));
    // No reply to the show request is awaited, so it leaves no pending entry, unlike the edits of
    // the port commands below.
    EXPECT_TRUE(f.server->pending.empty());
  }
  // With no sites there is nothing to show, so even a client that can show documents gets only the
  // empty list.
  auto f = make_server({.show_document = true});
  EXPECT_EQ(*f.server->show_instantiations({}), Json::array());
  EXPECT_TRUE(sent(f.peer).empty());
}

// An edit that replaces the first character of a.sv with "x". The document has no version, which
// matters only when the edit is written as documentChanges.
protocol::PlannedEdit planned(std::vector<std::string> notes) {
  protocol::PlannedEdit p;
  p.edit.documents["file:///a.sv"] = {std::nullopt, {{{{0, 0}, {0, 1}}, "x"}}};
  p.notes = std::move(notes);
  return p;
}

// Each note is logged, then one message sums them up, then the edit goes out as a request of its
// own. Two notes make four frames, and the second command, which has none, adds only its edit:
// five in all.
TEST(Dispatch, PortCommandsSendTheirEdits) {
  auto f = make_server({.apply_edit = true});
  f.server->request_counter = 7;
  auto first = f.server->apply_port_command("tarvek.addPort", planned({"note one", "note two"}));
  auto second = f.server->apply_port_command("tarvek.removePort", planned({}));
  ASSERT_TRUE(first && second);
  // The edit travels in workspace/applyEdit, so the answer to the command itself is null.
  EXPECT_EQ(*first, nullptr);
  EXPECT_EQ(*second, nullptr);
  const std::vector<Json> frames = sent_json(f.peer);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0]["method"], "window/logMessage");
  EXPECT_EQ(frames[0]["params"]["message"], "tarvek: note one");
  EXPECT_EQ(frames[1]["params"]["message"], "tarvek: note two");
  EXPECT_EQ(frames[2]["method"], "window/showMessage");
  // The message shows the first note and counts the others: two notes give "1 more". The raw
  // string needs its `j` delimiter because the text contains `)"`, which would end a plain one
  // early.
  EXPECT_EQ(
      frames[2]["params"],
      Json::parse(R"j({"type": 2, "message": "tarvek: note one (and 1 more \u2014 see the tarvek log)"})j"));
  EXPECT_EQ(frames[1]["method"], "window/logMessage");
  EXPECT_EQ(frames[3]["method"], "workspace/applyEdit");
  EXPECT_EQ(frames[3]["id"], "tarvek-7");
  EXPECT_EQ(frames[3]["params"]["label"], "tarvek: tarvek.addPort");
  EXPECT_EQ(frames[3]["params"]["edit"], Json::parse(R"({"changes": {"file:///a.sv": [{"range":
      {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 1}}, "newText": "x"}]}})"));
  EXPECT_EQ(frames[4]["id"], "tarvek-8");  // the next id, one more
  EXPECT_EQ(frames[4]["params"]["label"], "tarvek: tarvek.removePort");
  // Each edit stays pending under its request id, together with its command's name, so a reply can
  // be traced to the command that caused it.
  ASSERT_EQ(f.server->pending.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Pending::ApplyEdit>(f.server->pending.at(RequestId("tarvek-7")).kind));
  EXPECT_EQ(std::get<Pending::ApplyEdit>(f.server->pending.at(RequestId("tarvek-8")).kind).command,
            "tarvek.removePort");

  // A client that cannot apply edits gets the edit as the answer to the command. No request is
  // sent, so nothing is pending.
  auto g = make_server({});
  auto answer = g.server->apply_port_command("tarvek.addPort", planned({}));
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["changes"]["file:///a.sv"][0]["newText"], "x");
  EXPECT_TRUE(sent(g.peer).empty());
  EXPECT_TRUE(g.server->pending.empty());
}

// A client that declares documentChanges gets the port command's edit as
// versioned TextDocumentEdits, through workspace/applyEdit or as the answer.
TEST(Dispatch, PortCommandsSendDocumentChangesToAClientThatDeclaresThem) {
  // Two documents, one with version 3 and one without. The edit of b.sv starts and ends at the
  // same position, so it inserts "y" and replaces nothing.
  protocol::PlannedEdit p = planned({});
  p.edit.documents["file:///b.sv"] = {3, {{{{1, 0}, {1, 0}}, "y"}}};
  // The lead document is written first. Without it b.sv would come after a.sv in URI order.
  p.edit.lead = "file:///b.sv";
  const Json expected = Json::parse(R"({"documentChanges": [
      {"textDocument": {"uri": "file:///b.sv", "version": 3},
       "edits": [{"range": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 0}}, "newText": "y"}]},
      {"textDocument": {"uri": "file:///a.sv", "version": null},
       "edits": [{"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 1}}, "newText": "x"}]}]})");
  // The two capabilities are independent: document_changes chooses the form of the edit,
  // apply_edit the way it travels. The second server below has only the first of them and answers
  // with the same JSON.
  auto f = make_server({.apply_edit = true, .document_changes = true});
  ASSERT_TRUE(f.server->apply_port_command("tarvek.addPort", p));
  const std::vector<Json> frames = sent_json(f.peer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["method"], "workspace/applyEdit");
  EXPECT_EQ(frames[0]["params"]["edit"], expected);
  auto g = make_server({.document_changes = true});
  auto answer = g.server->apply_port_command("tarvek.addPort", p);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, expected);
}

// Three opens bring the generation to 3. b.sv names that id and is unchanged, a.sv names the older
// "2" and is sent in full, and a.sv.bak names none and is sent in full as well.
TEST(Dispatch, WorkspaceDiagnosticsInUriOrder) {
  auto f = make_server();
  f.open("file:///root/b.sv", "module b; endmodule\n");
  f.open("file:///root/a.sv", "module a; endmodule\n");
  f.open("file:///root/a.sv.bak", "module\n");
  (void)sent(f.peer);
  const Json answer = f.ask(
      "workspace/diagnostic",
      {{"previousResultIds",
        {{{"uri", "file:///root/b.sv"}, {"value", "3"}}, {{"uri", "file:///root/a.sv"}, {"value", "2"}}}}});
  const Json& items = answer["result"]["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(
      items[0],
      Json::parse(R"({"kind":"full","uri":"file:///root/a.sv","version":null,"resultId":"3","items":[]})"));
  // URIs are ordered as plain strings, so a.sv comes before the longer a.sv.bak, and both before
  // b.sv, although b.sv was opened first.
  EXPECT_EQ(items[1]["uri"], "file:///root/a.sv.bak");
  EXPECT_EQ(items[1]["kind"], "full");
  // The text is a bare `module`, so its first item is a parse error.
  EXPECT_EQ(items[1]["items"][0]["severity"], 1);
  EXPECT_EQ(items[2],
            Json::parse(R"({"kind":"unchanged","uri":"file:///root/b.sv","version":null,"resultId":"3"})"));
  // A pull for one document uses the same generation, so the id from the workspace report is valid
  // here too.
  EXPECT_EQ(f.ask("textDocument/diagnostic",
                  {{"textDocument", {{"uri", "file:///root/a.sv"}}}, {"previousResultId", "3"}}),
            result({{"kind", "unchanged"}, {"resultId", "3"}}));
}

}  // namespace dispatch_test
}  // namespace tarvek_server::server

namespace tarvek_server::server {
namespace dispatch_test {

// Checks the step from a handler's outcome to the reply on the wire. Each kind of failure has its
// own code, and only Failed gets the "tarvek: " prefix; Unhandled gets its own wording, and the
// other two keep their text as it is.
TEST(Dispatch, FailuresBecomeErrorReplies) {
  struct Case {
    Failure failure;
    std::string want;
  };
  const Case cases[] = {
      {{Failure::Unhandled{"x/y"}},
       R"({"error":{"code":-32601,"message":"unhandled method: x/y"},"id":"s","jsonrpc":"2.0"})"},
      {{Failure::InvalidParams{"missing field `a`"}},
       R"({"error":{"code":-32602,"message":"missing field `a`"},"id":"s","jsonrpc":"2.0"})"},
      {{Failure::Internal{"cannot write"}},
       R"({"error":{"code":-32603,"message":"cannot write"},"id":"s","jsonrpc":"2.0"})"},
      {{Failure::Failed{"tarvek can only rename inside a saved file."}},
       R"({"error":{"code":-32803,"message":"tarvek: tarvek can only rename inside a saved file."},"id":"s","jsonrpc":"2.0"})"},
  };
  for (const Case& c : cases) {
    // Compared as serialized text, so the order of the keys counts as well: "error", "id",
    // "jsonrpc".
    EXPECT_EQ(message::describe(to_response(RequestId("s"), support::fail(c.failure))), c.want) << c.want;
  }
  // A null result is still a success and must be written out as "result". The id keeps its type:
  // the number 3 stays a number, as "s" stayed a string above.
  EXPECT_EQ(message::describe(to_response(RequestId(3), json::Json(nullptr))),
            R"({"id":3,"jsonrpc":"2.0","result":null})");
}

}  // namespace dispatch_test
}  // namespace tarvek_server::server
