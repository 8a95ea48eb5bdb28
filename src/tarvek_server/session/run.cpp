#include "tarvek_server/session/run.h"

#include <errno.h>
#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "tarvek_server/session/handshake.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server {

namespace {

using connection::MessageChannel;

// Forwards until "shutdown" or the end of input; returns the id of the
// "shutdown" forwarded, if one was.
std::optional<message::RequestId> forward(MessageChannel& incoming, MessageChannel& forwarded,
                                          lane::Lane& lane) {
  while (auto next = incoming.receive()) {
    const auto* request = std::get_if<message::Request>(&*next);
    std::optional<message::RequestId> shutdown;
    if (request != nullptr && request->method == "shutdown") {
      shutdown = request->id;
    } else if (request != nullptr) {
      lane.expect(request->id);
    }
    if (!forwarded.send(std::move(*next))) break;
    if (shutdown) return shutdown;
  }
  return std::nullopt;
}

// The end of a session whose "shutdown" this thread answered while the main
// thread was still busy: the main thread is parked or inside its message, so
// no state is dropped and no destructor runs; what was sent is written out and
// the process ends with the status the main thread would have given it.
[[noreturn]] void end_early(const connection::Connection& connection) {
  auto waited = server::wait_for_exit(connection);
  connection.finish_writing();
  if (!waited) _exit(report_failure(waited.error(), 1));
  _exit(0);
}

// Blocks for one message, then takes every message already waiting.
support::Result<support::Unit, std::string> message_loop(server::Server& server, MessageChannel& forwarded) {
  while (auto first = forwarded.receive()) {
    std::vector<message::Message> batch;
    batch.push_back(std::move(*first));
    while (auto more = forwarded.try_receive()) batch.push_back(std::move(*more));
    auto outcome = server.process_batch(std::move(batch));
    if (!outcome) return support::fail(std::move(outcome).error());
    if (*outcome) break;
  }
  return support::Unit{};
}

// Indexes the roots once with the default settings, reports what could not
// be used, watches the sources and asks for the client's settings.
void index_workspace(server::Server& server, std::vector<std::string> roots) {
  auto token = server.begin_indexing();
  server.workspace.roots = std::move(roots);
  std::vector<std::string> notes = server.workspace.rebuild_index();
  if (token) {
    const std::size_t n = server.workspace.indexed_files();
    server::Server::progress(server.connection, *token,
                             protocol::ProgressEnd{fmt::format("{} file{} indexed", n, n == 1 ? "" : "s")});
  }
  server::Server::report_scope(server.connection, std::move(notes));
  server.register_watchers();
  server.request_configuration();
}

// Writes `bytes` to standard error as far as it goes; a closed or failing
// standard error is ignored, there being nowhere left to report it.
void write_error_output(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

int report_failure(std::string_view error, int status, std::string_view cause) noexcept {
  try {
    write_error_output(fmt::format("Error: {}{}\n", cause, error));
  } catch (...) {  // no memory for the line: its parts still go out, one by one
    write_error_output("Error: ");
    write_error_output(cause);
    write_error_output(error);
    write_error_output("\n");
  }
  return status;
}

support::Result<std::shared_ptr<MessageChannel>, std::string> start_queue(
    const connection::Connection& connection, std::shared_ptr<lane::Lane> lane) {
  auto forwarded = std::make_shared<MessageChannel>();
  try {
    std::thread([connection, forwarded, lane = std::move(lane)] {
      pthread_setname_np(pthread_self(), "tarvek-queue");
      auto shutdown = forward(*connection.incoming(), *forwarded, *lane);
      forwarded->close();
      if (shutdown && lane->watch(*shutdown, lane::kShutdownGrace)) end_early(connection);
    }).detach();
  } catch (const std::exception& e) {
    return support::fail(fmt::format("cannot start the tarvek-queue thread: {}", e.what()));
  }
  return forwarded;
}

namespace {

// A failing end still delivers everything sent before the failure.
support::Result<support::Unit, std::string> fail_after_writing(const connection::Connection& connection,
                                                               std::string error) {
  connection.finish_writing();
  return support::fail(std::move(error));
}

}  // namespace

support::Result<support::Unit, std::string> run(connection::Connection connection) {
  auto handshake = handshake::run(connection);
  if (!handshake) return fail_after_writing(connection, std::move(handshake).error());
  {
    server::Server server(state::Workspace{}, connection, handshake->client);
    index_workspace(server, std::move(handshake->roots));
    server.lane = std::make_shared<lane::Lane>(connection);
    auto forwarded = start_queue(connection, server.lane);
    if (!forwarded) return fail_after_writing(connection, std::move(forwarded).error());
    auto loop = message_loop(server, **forwarded);
    // Past this point the state is dropped: never while the queue thread
    // ends the session.
    if (!server.lane->settle()) server.lane->park();
    (*forwarded)->close();
    if (!loop) return fail_after_writing(connection, std::move(loop).error());
  }
  connection.close_sending();
  return connection.join();
}

}  // namespace tarvek_server
