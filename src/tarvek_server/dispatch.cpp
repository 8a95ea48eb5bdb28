// Where client requests, client notifications and the client's settings meet
// the features that handle them. Until the request table, document
// synchronisation, workspace notifications and client settings exist, every
// request is answered "method not found" and the rest is ignored; each of
// those features replaces its stand-in here and nothing else.

#include <fmt/format.h>

#include "tarvek_server/server.h"

namespace tarvek_server::server {

Response Server::request(Request request) {
  return Response::error(std::move(request.id), kMethodNotFound,
                         fmt::format("unhandled method: {}", request.method));
}

void Server::notification(Notification) {}

void Server::apply_settings_payload(const json::Json&) {}

}  // namespace tarvek_server::server
