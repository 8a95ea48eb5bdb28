#pragma once

// A server on an in-memory connection whose one root is a fresh temporary
// folder, for tests that write a project and ask the server about it.

#include <memory>
#include <string>
#include <utility>

#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace tarvek_server::server {

class ProjectServer {
 protected:
  // A server for a client with the capabilities `client`; `peer_` plays
  // that client's end of the connection.
  explicit ProjectServer(const protocol::ClientCapabilities& client = {}) {
    auto [connection, peer] = connection::Connection::memory();
    peer_ = std::move(peer);
    server_ = std::make_unique<Server>(state::Workspace{}, connection, client);
    server_->workspace.roots = {tree_.root()};
  }

  // --- The client's messages, through the server's own entry points.

  // "textDocument/didOpen" of `uri` with `text` as the client's `version`.
  void did_open(const std::string& uri, const std::string& text, int version = 1) {
    server_->notification(message::Notification{
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "verilog"}, {"version", version}, {"text", text}}}}});
  }
  // "textDocument/didChange" of `uri` to `version` with the events `changes`.
  void did_change(const std::string& uri, int version, json::Json changes) {
    server_->notification(message::Notification{
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", std::move(changes)}}});
  }
  // The response to one request, as JSON without "jsonrpc" and "id".
  json::Json ask(const std::string& method, json::Json params) {
    json::Json r = message::to_json(server_->request(message::Request{1, method, std::move(params)}));
    r.erase("jsonrpc");
    r.erase("id");
    return r;
  }

  tarvek_testing::ProjectTree tree_;
  connection::MemoryPeer peer_;
  std::unique_ptr<Server> server_;
};

}  // namespace tarvek_server::server
