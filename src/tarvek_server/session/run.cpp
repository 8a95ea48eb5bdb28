#include "tarvek_server/session/run.h"

#include <fmt/format.h>
#include <pthread.h>

#include <thread>

#include "tarvek_server/session/handshake.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server {

namespace {

using connection::MessageChannel;

void forward(MessageChannel& incoming, MessageChannel& forwarded) {
  while (auto next = incoming.receive()) {
    const bool shutdown = message::is_request(*next, "shutdown");
    if (!forwarded.send(std::move(*next)) || shutdown) break;
  }
  forwarded.close();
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

}  // namespace

support::Result<std::shared_ptr<MessageChannel>, std::string> start_queue(
    const connection::Connection& connection) {
  auto forwarded = std::make_shared<MessageChannel>();
  try {
    std::thread([incoming = connection.incoming(), forwarded] {
      pthread_setname_np(pthread_self(), "tarvek-queue");
      forward(*incoming, *forwarded);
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
    auto forwarded = start_queue(connection);
    if (!forwarded) return fail_after_writing(connection, std::move(forwarded).error());
    auto loop = message_loop(server, **forwarded);
    (*forwarded)->close();
    if (!loop) return fail_after_writing(connection, std::move(loop).error());
  }
  connection.close_sending();
  return connection.join();
}

}  // namespace tarvek_server
