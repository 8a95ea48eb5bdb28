// What the server tells the user on its own account: scope notes,
// formatting problems, and after a command the document to show and the
// edit to apply.

#include <fmt/format.h>

#include "support/overloaded.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

// Logs every note but shows a single message, so a long list does not flood the user. With three
// notes the message holds the first one and "(and 2 more".
void Server::report_scope(const Connection& connection, std::vector<std::string> notes) {
  // Also guards notes[0] below, which needs at least one note.
  if (notes.empty()) return;
  for (const std::string& note : notes) {
    notify(connection, protocol::LogMessage{protocol::MessageType::Warning, fmt::format("tarvek: {}", note)});
  }
  std::string summary = notes.size() == 1 ? fmt::format("tarvek: {}", notes[0])
                                          : fmt::format("tarvek: {} (and {} more \u2014 see the tarvek log)",
                                                        notes[0], notes.size() - 1);
  notify(connection, protocol::ShowMessage{protocol::MessageType::Warning, std::move(summary)});
}

void Server::warn_about_config(const std::string& uri, const std::optional<std::string>& problem) {
  // The order matters: a URI enters `warned` only when there is a problem, and insert reports
  // false for one already there, so repeated formatting of a document does not repeat the warning.
  if (!problem || !warned.insert(uri).second) return;
  std::string text = fmt::format("tarvek: {} \u2014 formatting with default settings", *problem);
  notify(connection, protocol::ShowMessage{protocol::MessageType::Warning, text});
  notify(connection, protocol::LogMessage{protocol::MessageType::Warning, std::move(text)});
}

// Turns a formatting outcome into the reply's value. A failure is answered with an empty edit
// list, just like no change, so the two messages are what tells the user about it.
Outcome Server::edits(const Connection& connection, const FormattingOutcome& outcome) {
  return std::visit(
      support::overloaded{
          [](const FormattingOutcome::NoChange&) -> Outcome { return json::Json::array(); },
          [](const protocol::TextEdit& edit) -> Outcome {
            return to_value(std::vector<protocol::TextEdit>{edit});
          },
          [&](const FormattingOutcome::Failed& failure) -> Outcome {
            std::string text = fmt::format("tarvek: cannot format \u2014 {}", failure.message);
            notify(connection, protocol::ShowMessage{protocol::MessageType::Error, text});
            notify(connection, protocol::LogMessage{protocol::MessageType::Error, std::move(text)});
            return json::Json::array();
          },
      },
      outcome.kind);
}

// Asks the client to show only the first site, while the reply carries them all. The request's id
// is not put in `pending`, so answer() drops whatever the client replies.
Outcome Server::show_instantiations(std::vector<protocol::Location> sites) {
  if (!sites.empty() && show_document) {
    const protocol::Location& first = sites.front();
    send_request("window/showDocument",
                 {{"uri", first.uri}, {"takeFocus", true}, {"selection", protocol::to_json(first.range)}});
  }
  return to_value(sites);
}

Outcome Server::apply_port_command(const std::string& command, protocol::PlannedEdit planned) {
  report_scope(connection, std::move(planned.notes));
  const protocol::OpenVersions open = workspace.open_versions();
  // A client that cannot apply edits on request gets the edit as the command's own result, and
  // nothing is left pending.
  if (!apply_edit) return to_value(planned.edit, edit_shape, open);
  json::Json params = {{"label", fmt::format("tarvek: {}", command)},
                       {"edit", protocol::to_json(planned.edit, edit_shape, open)}};
  std::string id = send_request("workspace/applyEdit", std::move(params));
  // answer() finds the client's reply by this id and passes the command name on to
  // apply_edit_answer(); without the entry, a refused edit would go unreported.
  pending.insert_or_assign(RequestId(std::move(id)), Pending{Pending::ApplyEdit{command}});
  // The command is answered with null at once, without waiting to learn whether the client applied
  // the edit.
  return json::Json(nullptr);
}

}  // namespace tarvek_server::server
