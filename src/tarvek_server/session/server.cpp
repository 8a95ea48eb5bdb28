/*
 * Builds the server's state from what the client declared and sends the messages that the server
 * starts itself. Requests and notifications each pass through one function, which drops the result
 * of the send, so callers go on as if it had succeeded. Progress and user messages are built on
 * these two.
 */
#include "tarvek_server/session/server.h"

#include <fmt/format.h>

namespace tarvek_server::server {

Server::Server(state::Workspace workspace, Connection connection, const protocol::ClientCapabilities& client)
    : workspace(std::move(workspace)),
      connection(std::move(connection)),
      snippet_support(client.snippet_support),
      dynamic_watchers(client.dynamic_watchers),
      apply_edit(client.apply_edit),
      pull_diagnostics(client.pull_diagnostics),
      work_done_progress(client.work_done_progress),
      code_lens_refresh(client.code_lens_refresh),
      show_document(client.show_document),
      configuration_pull(client.configuration_pull),
      edit_shape(protocol::edit_shape(client.document_changes)) {}

// The counter is read before it grows: the first id is "tarvek-0", the next "tarvek-1".
std::string Server::next_request_id() { return fmt::format("tarvek-{}", request_counter++); }

std::string Server::send_request(std::string method, json::Json params) {
  // Kept in a local because the request takes its own copy, while the caller may need the id to
  // match the client's answer.
  std::string id = next_request_id();
  (void)connection.send(Request{RequestId(id), std::move(method), std::move(params)});
  return id;
}

void Server::send_notification(const Connection& connection, std::string method, json::Json params) {
  (void)connection.send(Notification{std::move(method), std::move(params)});
}

std::optional<std::string> Server::begin_indexing() {
  // Without a token the callers also leave out the closing ProgressEnd.
  if (!work_done_progress) return std::nullopt;
  std::string token = fmt::format("tarvek-index-{}", progress_counter++);
  // The token is announced before the Begin value that uses it; whoever receives the token must
  // send the End.
  send_request("window/workDoneProgress/create", {{"token", token}});
  progress(connection, token, protocol::ProgressBegin{"Indexing Verilog workspace", {}, {}, {}});
  return token;
}

void Server::progress(const Connection& connection, const std::string& token,
                      const protocol::ProgressValue& value) {
  send_notification(connection, "$/progress", {{"token", token}, {"value", protocol::to_json(value)}});
}

void Server::notify(const Connection& connection, const protocol::LogMessage& params) {
  send_notification(connection, "window/logMessage", protocol::to_json(params));
}

void Server::notify(const Connection& connection, const protocol::ShowMessage& params) {
  send_notification(connection, "window/showMessage", protocol::to_json(params));
}

}  // namespace tarvek_server::server
