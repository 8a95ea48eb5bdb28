// What the server sends on its own account when a command has run: the
// document to show, the edit to apply, and the notes to report.

#include <fmt/format.h>

#include "tarvek_server/server.h"

namespace tarvek_server::server {

// Each note goes to the log in full, but the user sees one message however many there are; an
// empty list sends nothing.
void Server::report_scope(const Connection& connection, std::vector<std::string> notes) {
  if (notes.empty()) return;
  for (const std::string& note : notes) {
    notify(connection, protocol::LogMessage{protocol::MessageType::Warning, fmt::format("tarvek: {}", note)});
  }
  // The early return keeps `notes.size() - 1` from wrapping; three notes show the first and "and 2
  // more".
  std::string summary = notes.size() == 1 ? fmt::format("tarvek: {}", notes[0])
                                          : fmt::format("tarvek: {} (and {} more \u2014 see the tarvek log)",
                                                        notes[0], notes.size() - 1);
  notify(connection, protocol::ShowMessage{protocol::MessageType::Warning, std::move(summary)});
}

Outcome Server::show_instantiations(std::vector<protocol::Location> sites) {
  // Only the first site is shown; the reply carries the whole list either way.
  if (!sites.empty() && show_document) {
    const protocol::Location& first = sites.front();
    send_request("window/showDocument",
                 {{"uri", first.uri}, {"takeFocus", true}, {"selection", protocol::to_json(first.range)}});
  }
  return to_value(sites);
}

Outcome Server::apply_port_command(const std::string& command, protocol::PlannedEdit planned) {
  report_scope(connection, std::move(planned.notes));
  // Without `apply_edit` the edit itself is the command's result; otherwise it travels in the
  // request below and the result is null.
  if (!apply_edit) return to_value(planned.edit);
  json::Json params = {{"label", fmt::format("tarvek: {}", command)},
                       {"edit", protocol::to_json(planned.edit)}};
  std::string id = send_request("workspace/applyEdit", std::move(params));
  // Keeps the command's name under the request's id, so that a reply bearing that id can be tied
  // to it.
  pending.insert_or_assign(RequestId(std::move(id)), Pending{Pending::ApplyEdit{command}});
  return json::Json(nullptr);
}

}  // namespace tarvek_server::server
