#pragma once

// A server as an editor opened on a folder: on an in-memory connection, its
// workspace rooted at the folder and indexed once.

#include <memory>
#include <string>

#include "tarvek_server/session/server.h"

namespace tarvek_bench {

struct IndexedServer {
  explicit IndexedServer(const std::string& root) {
    auto [connection, client] = tarvek_server::connection::Connection::memory();
    peer = std::move(client);
    server = std::make_unique<tarvek_server::server::Server>(tarvek_server::state::Workspace{}, connection,
                                                             tarvek_server::protocol::ClientCapabilities{});
    server->workspace.roots = {root};
    server->workspace.rebuild_index();
  }

  tarvek_server::connection::MemoryPeer peer;  // what the server sent
  std::unique_ptr<tarvek_server::server::Server> server;
};

}  // namespace tarvek_bench
