#pragma once

// All state of the running server, owned by the main thread, and the
// operations of the message loop.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "support/result.h"
#include "tarvek_server/connection.h"
#include "tarvek_server/message.h"
#include "tarvek_server/protocol.h"
#include "tarvek_server/state.h"

namespace tarvek_server::server {

using connection::Connection;
using message::Message;
using message::Notification;
using message::Request;
using message::RequestId;
using message::Response;

// What an outstanding request of the server to the client waits for.
struct Pending {
  struct Configuration {};
  struct ApplyEdit {
    std::string command;
  };
  std::variant<Configuration, ApplyEdit> kind;
};

// Error codes of the replies the loop itself makes.
inline constexpr std::int64_t kServerNotInitialized = -32002;
inline constexpr std::int64_t kMethodNotFound = -32601;
inline constexpr std::int64_t kInternalError = -32603;
inline constexpr std::int64_t kRequestCancelled = -32800;

class Server {
 public:
  // Built once by the start-up, after "initialized".
  Server(state::Workspace workspace, Connection connection, const protocol::ClientCapabilities& client);

  state::Workspace workspace;
  Connection connection;
  std::optional<std::string> watcher_registration;
  bool snippet_support;
  bool dynamic_watchers;
  bool apply_edit;
  bool pull_diagnostics;
  bool work_done_progress;
  bool code_lens_refresh;
  bool show_document;
  bool configuration_pull;
  std::set<std::string> warned;          // document URIs
  std::map<RequestId, Pending> pending;  // requests sent to the client, by id
  std::uint64_t generation = 0;
  std::uint64_t token_counter = 0;
  std::uint32_t watch_counter = 0;
  std::uint32_t request_counter = 0;
  std::uint32_t progress_counter = 0;

  // --- Sending; everything sent on the server's own account is fire-and-forget.

  // "tarvek-{n}" from request_counter, which then grows by one.
  std::string next_request_id();
  // Sends a request under a new id and returns that id; a failed send is ignored.
  std::string send_request(std::string method, json::Json params);
  static void send_notification(const Connection& connection, std::string method, json::Json params);

  // Starts indexing progress when the client shows it: sends
  // "window/workDoneProgress/create" and the Begin value; returns the token.
  std::optional<std::string> begin_indexing();
  // Sends "$/progress" with `value` for `token`.
  static void progress(const Connection& connection, const std::string& token,
                       const protocol::ProgressValue& value);
  // Sends "window/logMessage" / "window/showMessage".
  static void notify(const Connection& connection, const protocol::LogMessage& params);
  static void notify(const Connection& connection, const protocol::ShowMessage& params);

  // --- The message loop.

  // Handles one batch in arrival order. Returns true to stop (after
  // "shutdown" and "exit"), or an error that ends the process.
  support::Result<bool, std::string> process_batch(std::vector<Message> batch);

  // The one response to a client request (never "shutdown", never cancelled).
  Response request(Request request);
  // Routes a client notification to its handler.
  void notification(Notification notification);

 private:
  support::Result<bool, std::string> shutdown(const RequestId& id);
  void answer(Response response);
  // Takes the client settings {"tarvek": ...} of a configuration answer.
  void apply_settings_payload(const json::Json& payload);
  void apply_edit_answer(const std::string& command, const Response& response);
};

// Runs `handler` for a request; an exception escaping it becomes a -32603
// error response with the exception's text, so the server goes on serving.
template <typename Handler>
Response guarded(const RequestId& id, Handler&& handler) {
  try {
    return handler();
  } catch (const std::exception& e) {
    return Response::error(id, kInternalError, e.what());
  } catch (...) {
    return Response::error(id, kInternalError, "unknown exception");
  }
}

// The settings object built from a configuration answer: {"tarvek": the first
// element of the result when it is a non-empty array, else null}. An error
// answer counts as the result null.
json::Json configuration_payload(const Response& response);

}  // namespace tarvek_server::server
