/*
 * Carries out the opening exchange of the language server protocol over a connection: it waits for
 * "initialize", answers it, waits for "initialized" and hands back the client's capabilities and
 * workspace roots. The steps run in that order, and the first failure ends the exchange with a
 * text saying why. The range formatting flag is read from the raw JSON, so it still counts when
 * the parameters as a whole do not read.
 */
#include "tarvek_server/session/handshake.h"

#include <fmt/format.h>

#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/capabilities.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::handshake {

namespace {

using message::Message;
using message::Request;

// Other requests get an error answer, since their sender waits for one, and the loop goes on. A
// response or an "exit" notification ends the wait with a failure.
support::Result<Request, std::string> wait_for_initialize(const connection::Connection& connection) {
  while (auto next = connection.incoming()->receive()) {
    if (auto* request = std::get_if<Request>(&*next)) {
      if (request->method == "initialize") return std::move(*request);
      auto sent = connection.send(message::Response::error(
          request->id, server::kServerNotInitialized,
          fmt::format("expected initialize request, got {}", message::describe(*next))));
      if (!sent) return support::fail(std::move(sent).error());
      continue;
    }
    // Notifications are dropped, an early "initialized" included.
    if (std::holds_alternative<message::Notification>(*next) && !message::is_notification(*next, "exit"))
      continue;
    return support::fail(fmt::format("expected initialize request, got {}", message::describe(*next)));
  }
  return support::fail(connection.closed_because("disconnected channel"));
}

// Stricter than the wait before it: whatever message comes next must be "initialized", and even a
// request fails the handshake unanswered.
support::Result<support::Unit, std::string> wait_for_initialized(const connection::Connection& connection) {
  auto next = connection.incoming()->receive();
  if (!next) return support::fail(connection.closed_because("disconnected channel"));
  if (message::is_notification(*next, "initialized")) return support::Unit{};
  return support::fail(fmt::format("expected initialized notification, got: {}", message::describe(*next)));
}

}  // namespace

bool ranges_support(const json::Json& params) {
  const json::Json* at = &params;
  for (const char* key : {"capabilities", "textDocument", "rangeFormatting", "rangesSupport"}) {
    // Guards each step down: with "textDocument" null, the search for "rangeFormatting" stops here
    // and gives false.
    if (!at->is_object()) return false;
    auto it = at->find(key);
    if (it == at->end()) return false;
    at = &*it;
  }
  // The type is tested first because get<bool> throws on other types; 1 or "true" counts as false.
  return at->is_boolean() && at->get<bool>();
}

std::vector<std::string> roots_of(const protocol::InitializeParams& params) {
  std::vector<std::string> roots;
  if (params.workspace_folders) {
    for (const auto& folder : *params.workspace_folders) {
      if (auto path = uri::uri_to_path(folder.uri)) roots.push_back(std::move(*path));
    }
  }
  if (roots.empty() && params.root_uri) {
    if (auto path = uri::uri_to_path(*params.root_uri)) roots.push_back(std::move(*path));
  }
  return roots;
}

support::Result<Handshake, std::string> run(const connection::Connection& connection) {
  auto initialize = wait_for_initialize(connection);
  if (!initialize) return support::fail(std::move(initialize).error());
  const bool ranges = ranges_support(initialize->params);
  // Parameters that do not read count as absent: no roots, every flag false.
  auto params = protocol::read_initialize_params(initialize->params);
  Handshake result;
  if (params) {
    result.client = params->capabilities;
    result.roots = roots_of(*params);
  }
  auto sent = connection.send(message::Response::ok(initialize->id, capabilities::initialize_result(ranges)));
  if (!sent) return support::fail(std::move(sent).error());
  auto initialized = wait_for_initialized(connection);
  if (!initialized) return support::fail(std::move(initialized).error());
  return result;
}

}  // namespace tarvek_server::handshake
