/*
 * Carries messages between two file descriptors and a pair of channels, with one detached thread
 * per direction. The reader thread turns bytes into frames, then JSON, then messages, and sends
 * them into the incoming channel; the writer thread takes messages from the outgoing channel,
 * frames them and writes them out. Each thread closes its channel first and records its end in a
 * ThreadEnd second, and closed_because, finish_writing and join wait on that record. A memory
 * connection has the two channels but no threads and no records, so those methods test the
 * pointers before they wait.
 */
#include "tarvek_server/transport/connection.h"

#include <errno.h>
#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "tarvek_server/transport/framing.h"
#include "tarvek_server/transport/json_text.h"

namespace tarvek_server::connection {

// Set once by a connection thread as its last act; waiting on it stands in for
// joining, so the threads can be detached and never block the process's end.
struct ThreadEnd {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  std::optional<std::string> error;

  // The flag and the error are set under one lock, so a waiter that sees `done` also sees the
  // final error.
  void finish(std::optional<std::string> failure) {
    {
      std::lock_guard lock(mutex);
      done = true;
      error = std::move(failure);
    }
    done_signal.notify_all();
  }

  // Returns a copy and leaves the record unchanged, so finish_writing and a later join can both
  // wait on the same writer. It returns at once when the thread has already ended.
  std::optional<std::string> wait() {
    std::unique_lock lock(mutex);
    done_signal.wait(lock, [&] { return done; });
    return error;
  }
};

namespace {

framing::ReadFn fd_reader(int fd) {
  return [fd](char* buffer, std::size_t size) -> support::Result<std::size_t, std::string> {
    while (true) {
      const ssize_t got = ::read(fd, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      // A read interrupted by a signal is tried again; any other failure ends the input with the
      // system's error text.
      if (errno != EINTR) return support::fail(fmt::format("input error: {}", std::strerror(errno)));
    }
  };
}

// One write may take fewer bytes than it was given, so the part written is cut off and the rest
// tried again: if 4 of 10 bytes go out, the next call offers the remaining 6.
support::Result<support::Unit, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return support::fail(fmt::format("output error: {}", std::strerror(errno)));
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return support::Unit{};
}

// Reads one message; none at a clean end of input.
support::Result<std::optional<Message>, std::string> read_message(framing::FrameReader& reader) {
  auto frame = reader.next();
  if (!frame) return support::fail(fmt::format("malformed input: {}", frame.error()));
  auto* body = std::get_if<std::string>(&*frame);
  // The frame holds EndOfInput here. A success without a message lets run_reader stop without
  // recording an error.
  if (body == nullptr) return std::optional<Message>{};
  auto parsed = json::parse_text(std::move(*body));
  if (!parsed) return support::fail(fmt::format("malformed message: {}", parsed.error()));
  auto read = message::from_json(*parsed);
  if (!read) return support::fail(fmt::format("malformed message: {}", read.error()));
  return std::optional<Message>{std::move(read).value()};
}

void run_reader(int fd, std::shared_ptr<MessageChannel> incoming, std::shared_ptr<ThreadEnd> end) {
  pthread_setname_np(pthread_self(), "tarvek-reader");
  std::optional<std::string> error;
  try {
    framing::FrameReader reader(fd_reader(fd));
    while (true) {
      auto next = read_message(reader);
      if (!next) {
        error = std::move(next).error();
        break;
      }
      if (!next->has_value()) break;
      // Tested before the send, because the send moves the message away. The exit notification
      // itself is still delivered, and only then does the loop stop.
      const bool exit = message::is_notification(**next, "exit");
      if (!incoming->send(std::move(**next)) || exit) break;
    }
  } catch (const std::exception& e) {
    // An exception that left the thread function would end the whole process, so it becomes the
    // recorded error instead.
    error = fmt::format("input error: {}", e.what());
  }
  // Closing comes before the record, so whoever returns from waiting on the reader finds the
  // incoming side closed. Messages already queued can still be received.
  incoming->close();
  end->finish(std::move(error));
}

void run_writer(int fd, std::shared_ptr<MessageChannel> outgoing, std::shared_ptr<ThreadEnd> end) {
  pthread_setname_np(pthread_self(), "tarvek-writer");
  std::optional<std::string> error;
  try {
    // The loop ends by itself only when the outgoing channel is closed and empty, so everything
    // queued before the close is written first.
    while (auto next = outgoing->receive()) {
      auto written = write_all(fd, framing::encode(message::write_text(*next)));
      if (!written) {
        error = std::move(written).error();
        break;
      }
    }
  } catch (const std::exception& e) {
    error = fmt::format("output error: {}", e.what());
  }
  // Later sends fail instead of queueing for nobody.
  outgoing->close();
  end->finish(std::move(error));
}

}  // namespace

support::Result<Connection, std::string> Connection::stdio(int input_fd, int output_fd) {
  Connection c;
  c.incoming_ = std::make_shared<MessageChannel>();
  c.outgoing_ = std::make_shared<MessageChannel>();
  c.reader_end_ = std::make_shared<ThreadEnd>();
  c.writer_end_ = std::make_shared<ThreadEnd>();
  try {
    // Each thread holds its own copies of the shared pointers, so its channel and its record stay
    // alive even after the last Connection handle is gone.
    std::thread(run_reader, input_fd, c.incoming_, c.reader_end_).detach();
    std::thread(run_writer, output_fd, c.outgoing_, c.writer_end_).detach();
  } catch (const std::exception& e) {
    return support::fail(fmt::format("cannot start the connection threads: {}", e.what()));
  }
  return c;
}

std::pair<Connection, MemoryPeer> Connection::memory() {
  Connection c;
  c.incoming_ = std::make_shared<MessageChannel>();
  c.outgoing_ = std::make_shared<MessageChannel>();
  c.waits_ = std::make_shared<std::vector<std::chrono::steady_clock::duration>>();
  // The peer shares the very same channels, seen from the other end: what it sends to `to_server`
  // is what receive_for takes.
  MemoryPeer peer{c.incoming_, c.outgoing_, c.waits_};
  return {std::move(c), std::move(peer)};
}

// Success means that the message is queued, not that it has been written; an output error shows up
// later, through join.
support::Result<support::Unit, std::string> Connection::send(Message message) const {
  if (!outgoing_->send(std::move(message))) {
    return support::fail(std::string("cannot send a message: the connection to the client is closed"));
  }
  return support::Unit{};
}

channel::Timed<Message> Connection::receive_for(std::chrono::steady_clock::duration timeout) const {
  if (!waits_) return incoming_->receive_for(timeout);
  waits_->push_back(timeout);
  // Looking for an item comes before asking whether the channel is closed, so messages queued
  // before the call are handed out ahead of Closed.
  if (auto next = incoming_->try_receive()) return std::move(*next);
  if (incoming_->closed()) return channel::Closed{};
  return channel::TimedOut{};
}

std::string Connection::closed_because(std::string otherwise) const {
  // Only the reader closes the incoming side of a connection that has one.
  if (!reader_end_ || !incoming_->closed()) return otherwise;
  // The channel may already be closed while the reader has not yet stored its error, hence the
  // wait. A clean end stores none, and the caller's text is used.
  std::optional<std::string> error = reader_end_->wait();
  return error ? std::move(*error) : std::move(otherwise);
}

void Connection::finish_writing() const {
  close_sending();
  // The writer's error is dropped here, but it stays in the record for join.
  if (writer_end_) (void)writer_end_->wait();
}

support::Result<support::Unit, std::string> Connection::join() const {
  // The writer is waited for even after a reader error: the sending side is
  // closed by then, so it only finishes the answers already queued, and the
  // client gets the responses to everything that was read.
  std::optional<std::string> reader_error = reader_end_ ? reader_end_->wait() : std::nullopt;
  // This blocks until the outgoing channel is closed and drained or writing fails.
  std::optional<std::string> writer_error = writer_end_ ? writer_end_->wait() : std::nullopt;
  if (reader_error) return support::fail(std::move(*reader_error));
  if (writer_error) return support::fail(std::move(*writer_error));
  return support::Unit{};
}

}  // namespace tarvek_server::connection
