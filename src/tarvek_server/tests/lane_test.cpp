#include "tarvek_server/session/lane.h"

#include <gtest/gtest.h>

#include <thread>

#include "memory_client.h"

namespace tarvek_server {
namespace lane_test {

using namespace tarvek_server::memory_client;
using lane::Lane;

constexpr auto kNoGrace = std::chrono::steady_clock::duration::zero();

// "answer 2" or "error 3 -32802" for each message sent.
std::vector<std::string> shapes(const std::vector<Json>& sent) {
  std::vector<std::string> out;
  for (const Json& m : sent) {
    out.push_back(m.contains("error") ? "error " + m["id"].dump() + " " + m["error"]["code"].dump()
                                      : "answer " + m["id"].dump());
  }
  return out;
}

// The main thread answered request 2 and is inside request 3 when the queue
// thread answers "shutdown": 3 and 4 get the server's cancel, in order, then
// the "shutdown"; the sending side is closed behind them, the main thread's
// late reply to 3 goes nowhere, and the main thread may neither go on nor end
// the session itself.
TEST(Lane, AnswersShutdownForABusyMainThreadInOrder) {
  auto [connection, peer] = connection::Connection::memory();
  Lane lane(connection);
  for (int id : {2, 3, 4}) lane.expect(id);
  ASSERT_TRUE(lane.begin());
  ASSERT_TRUE(lane.reply(message::Response::ok(2, nullptr)));
  ASSERT_TRUE(lane.begin());
  EXPECT_TRUE(lane.watch(90, kNoGrace));
  EXPECT_TRUE(lane.reply(message::Response::ok(3, nullptr)));
  EXPECT_FALSE(connection.send(notification("window/logMessage")));
  EXPECT_FALSE(lane.begin());
  EXPECT_FALSE(lane.settle());
  EXPECT_TRUE(peer.from_server->closed());
  const std::vector<Json> sent = sent_json(peer);
  EXPECT_EQ(shapes(sent),
            (std::vector<std::string>{"answer 2", "error 3 -32802", "error 4 -32802", "answer 90"}));
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1], Json::parse(R"({"jsonrpc": "2.0", "id": 3,
      "error": {"code": -32802, "message": "tarvek: the server is shutting down"}})"));
}

// A main thread that takes "shutdown" itself, busy before or idle all along,
// ends the watch without a word from the queue thread: the session ends as
// it did before the lane.
TEST(Lane, MainThreadThatTakesShutdownEndsTheWatch) {
  for (const bool busy_before : {false, true}) {
    SCOPED_TRACE(busy_before ? "busy before" : "idle");
    auto [connection, peer] = connection::Connection::memory();
    Lane lane(connection);
    lane.expect(2);
    if (busy_before) {
      ASSERT_TRUE(lane.begin());
      ASSERT_TRUE(lane.reply(message::Response::ok(2, nullptr)));
    }
    bool answered = true;
    std::thread queue([&] { answered = lane.watch(90, kNoGrace); });
    EXPECT_TRUE(lane.settle());
    queue.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(peer.from_server->closed());
    EXPECT_EQ(sent_json(peer).size(), busy_before ? 1u : 0u);
  }
}

// The main thread replies while the queue thread decides, over many rounds:
// whoever wins, each request gets exactly one reply, in request order, and
// "shutdown" is answered by the queue thread exactly when it says so.
TEST(Lane, RepliesRacingTheDecisionStayOnePerRequestInOrder) {
  for (int round = 0; round < 300; ++round) {
    auto [connection, peer] = connection::Connection::memory();
    Lane lane(connection);
    for (int id : {1, 2, 3}) lane.expect(id);
    std::thread main([&] {
      for (int id : {1, 2, 3}) {
        if (!lane.begin()) return;
        (void)lane.reply(message::Response::ok(id, nullptr));
      }
      (void)lane.settle();
    });
    const bool answered = lane.watch(90, kNoGrace);
    main.join();
    std::vector<std::string> got = shapes(sent_json(peer));
    ASSERT_EQ(got.size(), answered ? 4u : 3u) << "round " << round;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(got[i] == "answer " + std::to_string(i + 1) ||
                  got[i] == "error " + std::to_string(i + 1) + " -32802")
          << "round " << round << ": " << got[i];
    }
    if (answered) {
      EXPECT_EQ(got[3], "answer 90") << "round " << round;
    }
  }
}

}  // namespace lane_test
}  // namespace tarvek_server
