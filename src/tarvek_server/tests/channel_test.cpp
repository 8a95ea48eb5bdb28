/*
 * Exercises a closable queue between threads. After `close`, sending fails, but items already
 * queued are still handed out in order before receivers see the end. The timed receive tells an
 * item, a timeout and a closed channel apart, and the last test has four threads sending at once.
 */
#include "tarvek_server/transport/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarvek_server::channel {
namespace channel_test {

using namespace std::chrono_literals;

TEST(Channel, KeepsOrderAndDrainsAfterClose) {
  Channel<int> c;
  EXPECT_TRUE(c.send(1));
  EXPECT_TRUE(c.send(2));
  c.close();
  EXPECT_FALSE(c.send(3));
  EXPECT_EQ(c.receive(), 1);
  EXPECT_EQ(c.try_receive(), 2);
  EXPECT_EQ(c.receive(), std::nullopt);
  EXPECT_EQ(c.try_receive(), std::nullopt);
}

TEST(Channel, TryReceiveNeverBlocks) {
  Channel<int> c;
  EXPECT_EQ(c.try_receive(), std::nullopt);
  EXPECT_FALSE(c.closed());
}

TEST(Channel, ReceiveForReportsItemTimeOutAndClose) {
  Channel<int> c;
  EXPECT_TRUE(std::holds_alternative<TimedOut>(c.receive_for(1ms)));
  c.send(7);
  auto got = c.receive_for(1h);  // an item waiting returns at once
  ASSERT_TRUE(std::holds_alternative<int>(got));
  EXPECT_EQ(std::get<int>(got), 7);
  c.close();
  EXPECT_TRUE(std::holds_alternative<Closed>(c.receive_for(1h)));
}

TEST(Channel, CloseWakesBlockedReceiver) {
  Channel<int> c;
  // Starts as 0, so an empty result must come from `receive`. The close may happen before or after
  // the thread blocks; both have to end the wait.
  std::optional<int> got = 0;
  std::thread receiver([&] { got = c.receive(); });
  c.close();
  receiver.join();
  EXPECT_EQ(got, std::nullopt);
}

TEST(Channel, ManyProducersLoseNothing) {
  Channel<int> c;
  constexpr int kThreads = 4, kEach = 1000;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) c.send(t * kEach + i);
    });
  }
  std::vector<int> seen(kThreads * kEach, 0);
  // Takes exactly as many items as are sent, 4,000, so the last wait ends although nobody closes
  // the channel.
  for (int n = 0; n < kThreads * kEach; ++n) ++seen[*c.receive()];
  for (auto& p : producers) p.join();
  for (int i = 0; i < kThreads * kEach; ++i) EXPECT_EQ(seen[i], 1) << i;
  EXPECT_EQ(c.try_receive(), std::nullopt);
}

}  // namespace channel_test
}  // namespace tarvek_server::channel
