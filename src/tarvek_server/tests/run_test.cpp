/*
 * Plays whole sessions over an in-memory connection and checks how each one ends and what the
 * server sent. The tests hand a list of client messages to one helper, which calls run on the same
 * thread and returns the outcome as text along with the sent messages as JSON. One test reduces
 * those messages to short names to compare their order, another compares the JSON itself.
 */
#include "tarvek_server/session/run.h"

#include <gtest/gtest.h>

#include "memory_client.h"

namespace tarvek_server {
namespace run_test {

using namespace tarvek_server::memory_client;

// Plays a whole session whose input is queued and closed up front, so the
// forwarding thread and the loop see a fixed stream.
struct Session {
  // "ok", or "error: " followed by the error text that run returned.
  std::string outcome;
  std::vector<Json> sent;
};

Session play(std::vector<Message> client) {
  auto [connection, peer] = connection::Connection::memory();
  for (auto& m : client) peer.to_server->send(std::move(m));
  // Closing comes after the sends and before run, which would otherwise have no end of input to
  // stop at in the cases without exit.
  peer.to_server->close();
  auto outcome = run(connection);
  Session s{outcome ? "ok" : "error: " + outcome.error(), sent_json(peer)};
  // Every end closes the sending side, so what was sent is written out.
  EXPECT_TRUE(peer.from_server->closed());
  return s;
}

// A message with a method is named by it even if it also has an id, so a request from the server
// is not mistaken for an answer. The rest must carry an id: id 2 gives "answer 2".
std::vector<std::string> methods_or_ids(const std::vector<Json>& sent) {
  std::vector<std::string> out;
  for (const Json& m : sent)
    out.push_back(m.contains("method") ? m["method"].get<std::string>() : "answer " + m["id"].dump());
  return out;
}

TEST(Run, SessionsEndAsExpected) {
  struct Case {
    std::string name;
    std::vector<Message> client;
    std::string outcome;
    std::vector<std::string> sent;
  };
  // End of input is a clean end before shutdown but an error after it, when only exit is accepted.
  // In the last case request 3 gets no answer.
  const Case cases[] = {
      {"shutdown then exit",
       {request(1, "initialize"), notification("initialized"), request(2, "shutdown"), notification("exit")},
       "ok",
       {"answer 1", "answer 2"}},
      {"exit without shutdown",
       {request(1, "initialize"), notification("initialized"), request(2, "x"), notification("exit")},
       "ok",
       {"answer 1", "answer 2"}},
      {"end of input after initialized",
       {request(1, "initialize"), notification("initialized"), request(2, "x")},
       "ok",
       {"answer 1", "answer 2"}},
      {"shutdown then end of input",
       {request(1, "initialize"), notification("initialized"), request(2, "shutdown")},
       "error: channel disconnected waiting for exit notification",
       {"answer 1", "answer 2"}},
      {"shutdown then a request",
       {request(1, "initialize"), notification("initialized"), request(2, "shutdown"), request(3, "x")},
       R"(error: unexpected message during shutdown: {"id":3,"jsonrpc":"2.0","method":"x"})",
       {"answer 1", "answer 2"}},
  };
  for (const Case& c : cases) {
    // The cases are const and play moves the messages out, so it gets a copy.
    std::vector<Message> client = c.client;
    Session s = play(std::move(client));
    EXPECT_EQ(s.outcome, c.outcome) << c.name;
    EXPECT_EQ(methods_or_ids(s.sent), c.sent) << c.name;
  }
}

TEST(Run, ProgressFramesInOrderWithSupport) {
  // The cases above send no such capability and list only answers.
  const Json params = {{"capabilities", {{"window", {{"workDoneProgress", true}}}}}};
  Session s = play({request(1, "initialize", params), notification("initialized")});
  EXPECT_EQ(s.outcome, "ok");
  // The entries up to index 3 are read below, so a shorter list must stop the test here.
  ASSERT_EQ(s.sent.size(), 4u);
  // The client never answers this request, yet the begin and end frames still follow.
  EXPECT_EQ(s.sent[1],
            Json::parse(R"({"jsonrpc":"2.0","id":"tarvek-0","method":"window/workDoneProgress/create",
                                      "params":{"token":"tarvek-index-0"}})"));
  EXPECT_EQ(s.sent[2]["params"]["value"],
            Json::parse(R"({"kind":"begin","title":"Indexing Verilog workspace"})"));
  EXPECT_EQ(s.sent[3]["params"],
            Json::parse(R"({"token":"tarvek-index-0","value":{"kind":"end","message":"0 files indexed"}})"));
}

TEST(Run, HandshakeFailureIsTheError) {
  Session s = play({notification("exit")});
  EXPECT_EQ(s.outcome, R"(error: expected initialize request, got {"jsonrpc":"2.0","method":"exit"})");
}

}  // namespace run_test
}  // namespace tarvek_server
