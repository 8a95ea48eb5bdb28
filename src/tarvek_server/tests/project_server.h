#pragma once

// A server on an in-memory connection whose one root is a fresh temporary
// folder, for tests that write a project and ask the server about it.

#include <memory>

#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace tarvek_server::server {

class ProjectServer {
 protected:
  ProjectServer() {
    auto [connection, peer] = connection::Connection::memory();
    server_ = std::make_unique<Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
    server_->workspace.roots = {tree_.root()};
  }

  tarvek_testing::ProjectTree tree_;
  std::unique_ptr<Server> server_;
};

}  // namespace tarvek_server::server
