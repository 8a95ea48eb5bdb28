#pragma once

// The life of the server process from the first message to the last.
// The calling thread becomes the main thread and owns every piece of server
// state. The other threads (the connection's reader and writer, and the queue
// that forwards incoming messages) only move messages between channels; the
// queue also answers a "shutdown" that the main thread, deep inside one
// message, cannot answer in time, and then ends the process (lane.h).

#include <memory>
#include <string>
#include <string_view>

#include "support/result.h"
#include "tarvek_server/session/lane.h"
#include "tarvek_server/transport/connection.h"

namespace tarvek_server {

// Runs the handshake, the first indexing and the message loop on
// `connection`, then waits for the connection's threads. Success is a normal
// end (exit status 0); the error is the one line to report (status 1).
support::Result<support::Unit, std::string> run(connection::Connection connection);

// Starts the "tarvek-queue" thread, which forwards the connection's incoming
// messages into the returned channel, noting each request in `lane`, and stops
// forwarding after "shutdown" or when the connection closes; it closes the
// channel then. After "shutdown" it watches `lane`: when the main thread is
// stuck in one message, it answers "shutdown" itself (see lane.h), waits for
// "exit" and ends the process with the status of the shutdown sequence.
support::Result<std::shared_ptr<connection::MessageChannel>, std::string> start_queue(
    const connection::Connection& connection, std::shared_ptr<lane::Lane> lane);

// Reports "Error: {cause}{error}" on standard error and gives `status` back;
// never throws.
int report_failure(std::string_view error, int status, std::string_view cause = "") noexcept;

}  // namespace tarvek_server
