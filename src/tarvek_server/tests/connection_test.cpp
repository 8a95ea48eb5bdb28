/*
 * Runs a Connection over real pipes, and once over its in-memory form, and checks what comes out
 * at each end. Input goes into one pipe as framed bytes, is drained through incoming(), and the
 * outcome of the reader or writer is then read from join(). Tests that use pipes call
 * close_sending() before join(), and close the descriptors they handed over only after join()
 * returns.
 */
#include "tarvek_server/transport/connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "tarvek_server/transport/framing.h"

namespace tarvek_server::connection {
namespace connection_test {

using message::Json;

// Has no destructor, so each test closes the ends itself, at the point where end of input or a
// broken pipe is wanted.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
};

void write_text(int fd, const std::string& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::string frame(const std::string& body) { return framing::encode(body); }

// Runs a reader over `input` and returns the methods it delivered, then
// "end" or "error: ..." from the join.
std::string read_through_connection(const std::string& input) {
  Pipe in, out;
  // Nothing reads the pipe yet, so the whole input has to fit in its buffer or this write would
  // block. Closing the write end afterwards is what lets the reader see end of input.
  write_text(in.write_end, input);
  ::close(in.write_end);
  auto c = Connection::stdio(in.read_end, out.write_end);
  EXPECT_TRUE(c);
  std::string seen;
  while (auto m = c->incoming()->receive()) {
    seen += "[" + message::describe(*m) + "]";
  }
  c->close_sending();
  auto joined = c->join();
  ::close(in.read_end);
  ::close(out.read_end);
  ::close(out.write_end);
  return seen + (joined ? "end" : "error: " + joined.error());
}

TEST(Connection, ReaderTable) {
  struct Case {
    std::string name;
    std::string input;
    std::string expected;
  };
  const std::string exit = frame(R"({"jsonrpc":"2.0","method":"exit"})");
  const std::string a = frame(R"({"jsonrpc":"2.0","method":"a"})");
  // The expected numbers come from the input: {"method":" takes bytes 0 to 10, so the bad byte is
  // byte 11, and the cut body has 1 byte where its header announces 10.
  const Case cases[] = {
      {"clean end", a, R"([{"jsonrpc":"2.0","method":"a"}]end)"},
      {"stops after exit, garbage after it unread", exit + "garbage",
       R"([{"jsonrpc":"2.0","method":"exit"}]end)"},
      {"not UTF-8 after a good message", a + frame("{\"method\":\"\xFF\"}"),
       R"([{"jsonrpc":"2.0","method":"a"}]error: malformed message: the message is not UTF-8 (byte 11))"},
      {"not JSON", frame("{"), "error: malformed message: "},
      {"not a message", frame("[]"),
       "error: malformed message: invalid type: sequence, expected a JSON-RPC message"},
      {"lone surrogate becomes U+FFFD", frame(R"({"method":"\ud800"})"),
       "[{\"jsonrpc\":\"2.0\",\"method\":\"\xEF\xBF\xBD\"}]end"},
      {"end inside body", a + "Content-Length: 10\r\n\r\n{",
       R"([{"jsonrpc":"2.0","method":"a"}]error: malformed input: unexpected end of input inside a message body (1 of 10 bytes))"},
  };
  for (const Case& c : cases) {
    const std::string got = read_through_connection(c.input);
    // Only the start of this error is compared, leaving the JSON parser's own wording free to
    // vary.
    if (c.name == "not JSON") {
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.name << ": " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
}

TEST(Connection, WriterWritesEverythingQueuedBeforeClose) {
  Pipe in, out;
  ::close(in.write_end);
  auto c = Connection::stdio(in.read_end, out.write_end);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->send(message::Notification{"one", Json()}));
  // Null params are left out of the written message, while an empty object is kept as "params":{}.
  ASSERT_TRUE(c->send(message::Notification{"two", Json::object()}));
  c->close_sending();
  EXPECT_TRUE(c->join());
  EXPECT_FALSE(c->send(message::Notification{"late", Json()}));
  ::close(out.write_end);
  std::string written;
  char buffer[4096];
  ssize_t n;
  // read() returns 0 only when no write end remains open, so out.write_end had to be closed first.
  while ((n = ::read(out.read_end, buffer, sizeof buffer)) > 0)
    written.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(written, frame(R"({"jsonrpc":"2.0","method":"one"})") +
                         frame(R"({"jsonrpc":"2.0","method":"two","params":{}})"));
  ::close(in.read_end);
  ::close(out.read_end);
}

TEST(Connection, ClosedOutputIsAnOutputError) {
  // By default, writing to a pipe with no reader kills the process. Ignoring the signal makes the
  // write fail with EPIPE instead, and the setting stays in force for the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe in, out;
  ::close(in.write_end);
  ::close(out.read_end);
  auto c = Connection::stdio(in.read_end, out.write_end);
  ASSERT_TRUE(c);
  (void)c->send(message::Notification{"one", Json()});
  c->close_sending();
  auto joined = c->join();
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error(), "output error: Broken pipe");
  EXPECT_FALSE(c->send(message::Notification{"two", Json()}));
  ::close(in.read_end);
  ::close(out.write_end);
}

TEST(Connection, MemoryTimedReceiveDoesNotWait) {
  auto [c, peer] = Connection::memory();
  // A real wait would stall the test for an hour, so an empty queue must report TimedOut at once.
  EXPECT_TRUE(std::holds_alternative<channel::TimedOut>(c.receive_for(std::chrono::hours(1))));
  peer.to_server->send(message::Notification{"exit", Json()});
  EXPECT_TRUE(std::holds_alternative<message::Message>(c.receive_for(std::chrono::hours(1))));
  peer.to_server->close();
  EXPECT_TRUE(std::holds_alternative<channel::Closed>(c.receive_for(std::chrono::hours(1))));
  // Each receive_for call adds one entry, whether it timed out, delivered a message or found the
  // channel closed.
  EXPECT_EQ(peer.waits->size(), 3u);
  EXPECT_TRUE(c.join());
}

}  // namespace connection_test
}  // namespace tarvek_server::connection
