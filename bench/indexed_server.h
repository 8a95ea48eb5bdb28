#pragma once

// A server as an editor opened on a folder: on an in-memory connection, its
// workspace rooted at the folder and indexed once.

#include <chrono>
#include <filesystem>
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
    backdate(root);
    server->workspace.roots = {root};
    server->workspace.rebuild_index();
  }

  // An editor opens a project whose files were written long before: the
  // source cache does not trust a file modified in the last seconds and
  // would read every one again on each request otherwise.
  static void backdate(const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec)) fs::last_write_time(it->path(), then, ec);
    }
  }

  tarvek_server::connection::MemoryPeer peer;  // what the server sent
  std::unique_ptr<tarvek_server::server::Server> server;
};

}  // namespace tarvek_bench
