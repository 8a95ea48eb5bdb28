/*
 * Checks the opening exchange of a session: an initialize request, its answer, then the
 * initialized notification. Two tables cover what is taken from the initialize parameters, namely
 * the ranges support flag and the workspace roots. The sequence tests queue all client messages on
 * an in-memory connection before the handshake runs, so no second thread is needed, and then
 * compare the result and the messages sent back.
 */
#include "tarvek_server/session/handshake.h"

#include <gtest/gtest.h>

#include "memory_client.h"
#include "tarvek_server/protocol/uri.h"

namespace tarvek_server::handshake {
namespace handshake_test {

using namespace tarvek_server::memory_client;

TEST(Handshake, RangesSupportReadsTheRawPath) {
  struct Case {
    std::string params;
    bool expected;
  };
  // Only a literal true at the full path counts: the number 1, a boolean where an object is
  // expected and null parameters all give false. The "x" as processId must not matter, because the
  // flag is read from the raw JSON.
  const Case cases[] = {
      {R"({"capabilities": {"textDocument": {"rangeFormatting": {"rangesSupport": true}}}})", true},
      {R"({"processId": "x", "capabilities": {"textDocument": {"rangeFormatting": {"rangesSupport": true}}}})",
       true},
      {R"({"capabilities": {"textDocument": {"rangeFormatting": {"rangesSupport": false}}}})", false},
      {R"({"capabilities": {"textDocument": {"rangeFormatting": {"rangesSupport": 1}}}})", false},
      {R"({"capabilities": {"textDocument": {"rangeFormatting": true}}})", false},
      {R"({"capabilities": {}})", false},
      {"null", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ranges_support(Json::parse(c.params)), c.expected) << c.params;
}

TEST(Handshake, Roots) {
  struct Case {
    std::string params;
    std::vector<std::string> expected;
  };
  // Workspace folders win over rootUri, which is used when no folder yields a path: "untitled:a"
  // gives none, so the first row falls back to "/root". Escapes are decoded ("b%20c" to "b c"),
  // the host localhost is accepted, another host is not, and rootPath is not consulted.
  const Case cases[] = {
      {R"({"workspaceFolders": [{"uri": "untitled:a", "name": "a"}], "rootUri": "file:///root"})", {"/root"}},
      {R"({"workspaceFolders": [], "rootUri": "file:///root"})", {"/root"}},
      {R"({"workspaceFolders": [{"uri": "file:///a", "name": "a"}, {"uri": "file:///b%20c", "name": "b"}],
           "rootUri": "file:///root"})",
       {"/a", "/b c"}},
      {R"({"workspaceFolders": [{"uri": "https://x/a", "name": "a"}, {"uri": "file://localhost/b", "name": "b"}]})",
       {"/b"}},
      {R"({"rootUri": "file://server/share"})", {}},
      {R"({"rootPath": "/old"})", {}},
      {R"({"rootUri": null})", {}},
  };
  for (const Case& c : cases) {
    auto params = protocol::read_initialize_params(Json::parse(c.params));
    ASSERT_TRUE(params) << c.params << ": " << params.error();
    EXPECT_EQ(roots_of(*params), c.expected) << c.params;
  }
}

// Plays `client` into a fresh connection (input then closed) and runs the handshake.
struct Outcome {
  std::string result;  // "ok" or "error: ..."
  std::vector<std::string> sent;
  // Keeps its default value when the handshake failed; look at `result` first.
  Handshake handshake;
};

Outcome play(std::vector<Message> client) {
  auto [connection, peer] = connection::Connection::memory();
  for (auto& m : client) peer.to_server->send(std::move(m));
  // Closing after the last message turns a wait for a missing one into the error "disconnected
  // channel"; with the channel left open, such a case could wait forever.
  peer.to_server->close();
  auto outcome = run(connection);
  Outcome out;
  out.result = outcome ? "ok" : "error: " + outcome.error();
  if (outcome) out.handshake = *outcome;
  for (auto& text : sent(peer)) {
    // The initialize result is checked elsewhere; keep only its envelope.
    auto j = Json::parse(text);
    if (j.contains("result") && j["result"].is_object() && j["result"].contains("capabilities")) {
      // The id is dumped as JSON, so the string id "a" keeps its quotes and cannot be confused
      // with a number. Error answers are left whole and compared word for word.
      text = "initialize result for " + j["id"].dump();
    }
    out.sent.push_back(text);
  }
  return out;
}

TEST(Handshake, Sequences) {
  struct Case {
    std::string name;
    std::vector<Message> client;
    std::string result;
    std::vector<std::string> sent;
  };
  const Json no_params;
  // Before initialize, a request is answered with error -32002 and the wait goes on, and an
  // initialized notification is dropped; exit or a response ends the handshake with nothing sent.
  // After initialize, a request in place of initialized ends it too, and that request gets no
  // answer.
  const Case cases[] = {
      {"request before initialize, then initialize",
       {request(1, "textDocument/hover", Json::object()), request(2, "initialize"),
        notification("initialized")},
       "ok",
       {R"({"error":{"code":-32002,"message":"expected initialize request, got {\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"textDocument/hover\",\"params\":{}}"},"id":1,"jsonrpc":"2.0"})",
        "initialize result for 2"}},
      {"early initialized dropped",
       {notification("initialized"), request("a", "initialize"), notification("initialized")},
       "ok",
       {R"(initialize result for "a")"}},
      {"exit before initialize",
       {notification("exit")},
       R"(error: expected initialize request, got {"jsonrpc":"2.0","method":"exit"})",
       {}},
      {"response before initialize",
       {result(4, Json())},
       R"(error: expected initialize request, got {"id":4,"jsonrpc":"2.0","result":null})",
       {}},
      {"closed before initialize", {}, "error: disconnected channel", {}},
      {"closed before initialized",
       {request(1, "initialize")},
       "error: disconnected channel",
       {"initialize result for 1"}},
      {"request instead of initialized",
       {request(1, "initialize"), request(2, "shutdown")},
       R"(error: expected initialized notification, got: {"id":2,"jsonrpc":"2.0","method":"shutdown"})",
       {"initialize result for 1"}},
  };
  for (const Case& c : cases) {
    // `play` moves the messages into the channel, so it gets a copy of the constant table's row.
    std::vector<Message> client = c.client;
    Outcome out = play(std::move(client));
    EXPECT_EQ(out.result, c.result) << c.name;
    EXPECT_EQ(out.sent, c.sent) << c.name;
  }
}

TEST(Handshake, UndecodableParametersCountAsAbsentButRangesSupportHolds) {
  const Json params = Json::parse(R"({"processId": "x", "rootUri": "file:///r",
      "capabilities": {"window": {"workDoneProgress": true},
                       "textDocument": {"rangeFormatting": {"rangesSupport": true}}}})");
  // The connection is set up by hand because `play` would replace the initialize result by its
  // envelope, and the capabilities in it are checked below.
  auto [connection, peer] = connection::Connection::memory();
  peer.to_server->send(request(1, "initialize", params));
  peer.to_server->send(notification("initialized"));
  auto outcome = run(connection);
  ASSERT_TRUE(outcome);
  // The string processId spoils the decoding of the whole parameters, so workDoneProgress and
  // rootUri are lost although they are well formed themselves.
  EXPECT_FALSE(outcome->client.work_done_progress);
  EXPECT_TRUE(outcome->roots.empty());
  auto answers = sent_json(peer);
  ASSERT_EQ(answers.size(), 1u);
  // The flag from the raw JSON still reaches the answer, where the capability is an object and not
  // a plain true.
  EXPECT_EQ(answers[0]["result"]["capabilities"]["documentRangeFormattingProvider"],
            Json::parse(R"({"rangesSupport": true})"));
}

}  // namespace handshake_test
}  // namespace tarvek_server::handshake
