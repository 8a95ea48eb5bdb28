#pragma once

// A whole server session (handshake, first indexing, message loop) on its own
// thread, played from the editor's side of an in-memory connection. The
// editor declares `workspace.applyEdit` and nothing else, so edits reach it
// as `workspace/applyEdit` requests carrying the `changes` form. Every wait
// has a deadline: a server that stops answering fails the test instead of
// hanging it.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "memory_client.h"
#include "tarvek_server/session/run.h"

namespace tarvek_server::editor_session {

using memory_client::Json;

// Long enough for a loaded machine running the sanitizers; a wait this long
// means the server stopped answering.
constexpr auto kDeadline = std::chrono::seconds(120);

// What came back for one request: its response, the edits the server asked
// the editor to apply on the way, and the notifications it sent meanwhile.
struct Reply {
  Json response;                    // {"result": ...} or {"error": ...}; null when none came
  std::vector<Json> applied;        // each applyEdit's "edit"
  std::vector<Json> notifications;  // as sent, in order
};

class Session {
 public:
  // Starts the server and initializes it with `folder_uri` as the one
  // workspace folder.
  explicit Session(const std::string& folder_uri) {
    auto [connection, peer] = connection::Connection::memory();
    peer_ = std::move(peer);
    thread_ = std::thread([this, c = std::move(connection)]() mutable {
      auto ended = run(std::move(c));
      outcome_ = ended ? "ok" : "error: " + ended.error();
    });
    const Json params = {{"processId", nullptr},
                         {"rootUri", nullptr},
                         {"capabilities", {{"workspace", {{"applyEdit", true}}}}},
                         {"workspaceFolders", {{{"uri", folder_uri}, {"name", "workspace"}}}}};
    EXPECT_TRUE(ask("initialize", params).response.contains("result")) << "the server did not initialize";
    tell("initialized", Json::object());
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // A session the test left early is ended by closing its input.
  ~Session() {
    peer_.to_server->close();
    if (thread_.joinable()) thread_.join();
  }

  void tell(std::string method, Json params) {
    peer_.to_server->send(memory_client::notification(std::move(method), std::move(params)));
  }

  void open(const std::string& uri, const std::string& text) {
    tell("textDocument/didOpen",
         {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}});
  }

  // Sends a request and waits for its response, accepting every edit the
  // server asks to apply and answering its other requests with null.
  Reply ask(std::string method, Json params) {
    const std::int64_t id = next_id_++;
    peer_.to_server->send(memory_client::request(id, std::move(method), std::move(params)));
    Reply reply;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::optional<Json> next = receive(deadline)) {
      if (!next->contains("method")) {
        if ((*next)["id"] != id) continue;
        next->erase("jsonrpc");
        next->erase("id");
        reply.response = std::move(*next);
        return reply;
      }
      if (!next->contains("id")) {
        reply.notifications.push_back(std::move(*next));
        continue;
      }
      Json answer;
      if ((*next)["method"] == "workspace/applyEdit") {
        reply.applied.push_back((*next)["params"]["edit"]);
        answer = {{"applied", true}};
      }
      const auto server_id = message::RequestId::from_json((*next)["id"]);
      if (server_id) peer_.to_server->send(memory_client::result(*server_id, std::move(answer)));
    }
    return reply;
  }

  // Ends the input, as an editor that goes away does, and waits for the
  // server to process what it was sent and stop; checks that it ended
  // normally and returns what it sent last. (An editor's shutdown and exit
  // would race here: the server reads the exit notice right after answering
  // shutdown, and an in-memory connection never waits for it.)
  std::vector<Json> finish() {
    peer_.to_server->close();
    thread_.join();
    EXPECT_EQ(outcome_, "ok");
    return memory_client::sent_json(peer_);
  }

 private:
  std::optional<Json> receive(std::chrono::steady_clock::time_point deadline) {
    auto next = peer_.from_server->receive_for(deadline - std::chrono::steady_clock::now());
    if (auto* m = std::get_if<message::Message>(&next)) return message::to_json(*m);
    ADD_FAILURE() << (std::holds_alternative<channel::TimedOut>(next) ? "the server did not answer in time"
                                                                      : "the server closed the connection");
    return std::nullopt;
  }

  connection::MemoryPeer peer_;
  std::thread thread_;
  std::string outcome_;  // written by the server's thread, read after joining it
  std::int64_t next_id_ = 1;
};

}  // namespace tarvek_server::editor_session
