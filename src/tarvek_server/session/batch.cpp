// One batch of incoming messages: cancellations, requests, notifications and
// answers to the server's own requests, in arrival order; and the shutdown
// handshake.

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/overloaded.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

namespace {

constexpr auto kExitWait = std::chrono::seconds(30);

// The ids of the batch's requests that a "$/cancelRequest" of the same batch
// names. Cancel parameters that do not read are ignored.
std::set<RequestId> cancelled_ids(const std::vector<Message>& batch) {
  std::set<RequestId> requests;
  for (const Message& m : batch) {
    if (const auto* r = std::get_if<Request>(&m)) requests.insert(r->id);
  }
  std::set<RequestId> cancelled;
  for (const Message& m : batch) {
    if (!message::is_notification(m, "$/cancelRequest")) continue;
    auto id = protocol::read_cancel_params(std::get<Notification>(m).params);
    if (id && requests.count(*id) > 0) cancelled.insert(*id);
  }
  return cancelled;
}

// Tests of a "shutdown" that comes during a long request stall every request
// of the method this variable names for a minute, so that "long" does not
// depend on the machine's speed. Unset, as in every real session, it costs
// one comparison.
void stall_for_tests(const std::string& method) {
  static const char* const stalled = std::getenv("TARVEK_TEST_STALL_METHOD");
  if (stalled != nullptr && method == stalled) std::this_thread::sleep_for(std::chrono::minutes(1));
}

}  // namespace

support::Result<bool, std::string> Server::process_batch(std::vector<Message> batch) {
  std::set<RequestId> cancelled = cancelled_ids(batch);
  for (Message& m : batch) {
    if (auto* r = std::get_if<Request>(&m)) {
      // A cancelled "shutdown" is still a shutdown.
      if (r->method == "shutdown") return shutdown(r->id);
      begin_message();
      RequestId id = r->id;
      Response response = cancelled.erase(id) > 0 ? Response::error(id, kRequestCancelled,
                                                                    "tarvek: request cancelled by the client")
                                                  : guarded(id, [&] {
                                                      stall_for_tests(r->method);
                                                      return request(std::move(*r));
                                                    });
      auto sent = reply(std::move(response));
      if (!sent) return support::fail(std::move(sent).error());
    } else if (auto* n = std::get_if<Notification>(&m)) {
      begin_message();
      if (n->method != "$/cancelRequest") notification(std::move(*n));
      end_message();
    } else {
      begin_message();
      answer(std::get<Response>(std::move(m)));
      end_message();
    }
  }
  return false;
}

void Server::begin_message() {
  if (lane && !lane->begin()) lane->park();
}

support::Result<support::Unit, std::string> Server::reply(Response response) {
  if (lane) return lane->reply(std::move(response));
  return connection.send(std::move(response));
}

void Server::end_message() {
  if (lane) lane->end();
}

support::Result<bool, std::string> Server::shutdown(const RequestId& id) {
  // The queue thread may have answered already, this thread being busy then.
  if (lane && !lane->settle()) lane->park();
  (void)connection.send(Response::ok(id, nullptr));
  return wait_for_exit(connection);
}

support::Result<bool, std::string> wait_for_exit(const Connection& connection) {
  auto closed = [&] {
    return connection.closed_because("channel disconnected waiting for exit notification");
  };
  // Clients answer the server's last requests (a progress creation after a
  // save) as late as they like, even after "shutdown": such an answer is of no
  // use any more, but no fault of the session either.
  const auto deadline = std::chrono::steady_clock::now() + kExitWait;
  channel::Timed<Message> waited = connection.receive_for(kExitWait);
  while (std::holds_alternative<Message>(waited) &&
         std::holds_alternative<Response>(std::get<Message>(waited))) {
    waited = connection.receive_for(deadline - std::chrono::steady_clock::now());
  }
  return std::visit(
      support::overloaded{
          [](const Message& next) -> support::Result<bool, std::string> {
            if (message::is_notification(next, "exit")) return true;
            return support::fail(
                fmt::format("unexpected message during shutdown: {}", message::describe(next)));
          },
          [](channel::TimedOut) -> support::Result<bool, std::string> {
            return support::fail(std::string("timed out waiting for exit notification"));
          },
          [&](channel::Closed) -> support::Result<bool, std::string> { return support::fail(closed()); },
      },
      waited);
}

void Server::answer(Response response) {
  auto it = pending.find(response.id);
  if (it == pending.end()) return;  // never asked, or answered already
  Pending waiting = std::move(it->second);
  pending.erase(it);
  std::visit(
      support::overloaded{
          [&](const Pending::Configuration&) { apply_settings_payload(configuration_payload(response)); },
          [&](const Pending::ApplyEdit& edit) { apply_edit_answer(edit.command, response); },
      },
      waiting.kind);
}

json::Json configuration_payload(const Response& response) {
  json::Json item;
  if (const auto* result = std::get_if<json::Json>(&response.outcome)) {
    if (result->is_array() && !result->empty()) item = (*result)[0];
  }
  return {{"tarvek", item}};
}

void Server::apply_edit_answer(const std::string& command, const Response& response) {
  std::optional<std::string> reason;
  if (const auto* error = std::get_if<message::ResponseError>(&response.outcome)) {
    reason = error->message;
  } else {
    auto result = protocol::read_apply_edit_result(std::get<json::Json>(response.outcome));
    if (!result) {
      reason = result.error();
    } else if (result->applied) {
      return;
    } else {
      reason = result->failure_reason;
    }
  }
  std::string text = reason
                         ? fmt::format("tarvek: {} — the editor did not apply the edit: {}", command, *reason)
                         : fmt::format("tarvek: {} — the editor did not apply the edit.", command);
  notify(connection, protocol::ShowMessage{protocol::MessageType::Error, text});
  notify(connection, protocol::LogMessage{protocol::MessageType::Error, std::move(text)});
}

}  // namespace tarvek_server::server
