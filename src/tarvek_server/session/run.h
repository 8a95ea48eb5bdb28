#pragma once

// The life of the server process from the first message to the last.
// The calling thread becomes the main thread and owns every piece of server
// state. The other threads (the connection's reader and writer, and the queue
// that forwards incoming messages) only move messages between channels.

#include <memory>
#include <mutex>
#include <string>

#include "support/result.h"
#include "tarvek_server/transport/connection.h"

namespace tarvek_server {

// Runs the handshake, the first indexing and the message loop on
// `connection`, then waits for the connection's threads. Success is a normal
// end (exit status 0); the error is the one line to report (status 1).
support::Result<support::Unit, std::string> run(connection::Connection connection);

// What the queue thread and the main thread share: whether the main thread
// is handling messages, and whether the queue thread answered "shutdown"
// itself meanwhile. Guarded by `mutex`.
struct Lane {
  std::mutex mutex;
  bool busy = false;
  bool shutdown_answered = false;
};

// Starts the "tarvek-queue" thread, which forwards the connection's incoming
// messages into the returned channel and stops after forwarding "shutdown" or
// when the connection closes; it closes the channel when it stops. A
// "shutdown" that comes while the main thread is busy (`lane`) is answered
// by the queue thread at once, so that a long request does not keep the
// editor waiting for it; the main thread then waits for "exit" only.
support::Result<std::shared_ptr<connection::MessageChannel>, std::string> start_queue(
    const connection::Connection& connection, std::shared_ptr<Lane> lane);

}  // namespace tarvek_server
