#pragma once

// The life of the server process from the first message to the last.
// The calling thread becomes the main thread and owns every piece of server
// state. The other threads (the connection's reader and writer, and the queue
// that forwards incoming messages) only move messages between channels.

#include <memory>
#include <string>

#include "support/result.h"
#include "tarvek_server/transport/connection.h"

namespace tarvek_server {

// Runs the handshake, the first indexing and the message loop on
// `connection`, then waits for the connection's threads. Success is a normal
// end (exit status 0); the error is the one line to report (status 1).
support::Result<support::Unit, std::string> run(connection::Connection connection);

// Starts the "tarvek-queue" thread, which forwards the connection's incoming
// messages into the returned channel and stops after forwarding "shutdown" or
// when the connection closes; it closes the channel when it stops.
support::Result<std::shared_ptr<connection::MessageChannel>, std::string> start_queue(
    const connection::Connection& connection);

}  // namespace tarvek_server
