#pragma once

// The connection to the editor: a sending side, a receiving side and, over
// standard input and output, a reader thread and a writer thread.
//
// The reader hands every framed message to the incoming channel and stops
// after an "exit" notification, at the end of input or at malformed input; the
// writer writes every sent message and stops when the sending side is closed
// and drained, or at an output error. An in-memory connection has the same
// interface with the client's ends handed to the test, and a receive with a
// time-out that does not wait on the clock, so timing never decides a test.
// These threads touch only transport/ state: messages reach the main thread,
// which owns everything else, through the channels.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/result.h"
#include "tarvek_server/transport/channel.h"
#include "tarvek_server/transport/message.h"

namespace tarvek_server::connection {

using message::Message;
using MessageChannel = channel::Channel<Message>;

struct ThreadEnd;  // completion record of one connection thread

// The client's ends of an in-memory connection.
struct MemoryPeer {
  std::shared_ptr<MessageChannel> to_server;    // close it to end the input
  std::shared_ptr<MessageChannel> from_server;  // close it to make sends fail
  // Every time-out the server asked the incoming side to wait for.
  std::shared_ptr<std::vector<std::chrono::steady_clock::duration>> waits;
};

class Connection {
 public:
  // Starts the reader and writer threads on the two file descriptors. Fails
  // when a thread cannot be started.
  static support::Result<Connection, std::string> stdio(int input_fd, int output_fd);

  // A connection without threads; the peer plays the client.
  static std::pair<Connection, MemoryPeer> memory();

  // Queues a message for the writer; fails once the writer has stopped.
  support::Result<support::Unit, std::string> send(Message message) const;

  // Queues `last` in order, with no other send between them, and closes the
  // sending side: the client gets nothing after them, and later sends fail.
  void send_last(std::vector<Message> last) const { outgoing_->close_after(std::move(last)); }

  // The incoming side. Copies of this handle may be held by other threads.
  const std::shared_ptr<MessageChannel>& incoming() const { return incoming_; }

  // The error to report for a receive that found the incoming side closed:
  // the reader's error when it stopped at malformed input or an input error,
  // so the failure names its cause; otherwise `otherwise`. Waits for the
  // reader to record its end, which it does right after closing the channel.
  std::string closed_because(std::string otherwise) const;

  // Waits for the next incoming message for at most `timeout`. In memory, the
  // wait ends at once when nothing is queued, as the time-out would.
  channel::Timed<Message> receive_for(std::chrono::steady_clock::duration timeout) const;

  // Closes the sending side; the writer writes what is queued, then stops.
  void close_sending() const { outgoing_->close(); }

  // Closes the sending side and waits for the writer alone, so that what was
  // sent reaches the client before a failing process ends. The reader may
  // still be blocked on input and is left alone.
  void finish_writing() const;

  // Waits for the reader, then the writer (call close_sending first). The
  // reader's input error wins over the writer's output error.
  support::Result<support::Unit, std::string> join() const;

 private:
  Connection() = default;

  std::shared_ptr<MessageChannel> incoming_;
  std::shared_ptr<MessageChannel> outgoing_;
  std::shared_ptr<ThreadEnd> reader_end_;  // none in memory
  std::shared_ptr<ThreadEnd> writer_end_;
  std::shared_ptr<std::vector<std::chrono::steady_clock::duration>> waits_;  // memory only
};

}  // namespace tarvek_server::connection
