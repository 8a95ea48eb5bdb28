/*
 * Converts JSON-RPC messages between parsed JSON values, typed variants and compact text. On the
 * way in, from_json sorts a body by its members: a method makes it a request or a notification,
 * depending on whether an id stands beside it, and an id without a method makes it a response. On
 * the way out there are two routes, to_json through a JSON value and write_text mostly by joining
 * text, and both have to yield the same bytes. An envelope member added to one route therefore has
 * to be added to the other, at its place in name order.
 */
#include "tarvek_server/transport/message.h"

#include <limits>

#include "support/overloaded.h"
#include "tarvek_server/transport/json_text.h"

namespace tarvek_server::message {

std::optional<RequestId> RequestId::from_json(const Json& value) {
  if (value.is_string()) return RequestId(value.get<std::string>());
  // The library's is_number_integer is also true for unsigned values, so this test has to come
  // before it. Read as signed, 9223372036854775808 would turn into a negative id and be echoed
  // wrongly.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return RequestId(static_cast<std::int64_t>(n));
    }
    // RequestId has no constructor for std::uint64_t, so the id is built with a placeholder 0 and
    // its variant is then switched to the unsigned alternative.
    RequestId id(std::int64_t{0});
    id.value_ = n;
    return id;
  }
  if (value.is_number_integer()) return RequestId(value.get<std::int64_t>());
  return std::nullopt;
}

Json RequestId::to_json() const {
  // The lambda is instantiated for each held type, so 5 goes back as a number and "5" as a string.
  return std::visit([](const auto& v) { return Json(v); }, value_);
}

namespace {

using Read = support::Result<Message, std::string>;

// An explicit "params": null and a missing member both come back as null, and the writers leave
// null out, so such a member is not written back.
Json params_of(const Json& body) {
  auto it = body.find("params");
  return it == body.end() ? Json() : *it;
}

support::Result<ResponseError, std::string> read_error(const Json& value) {
  auto object = json::object(value, "struct ResponseError");
  if (!object) return support::fail(std::move(object).error());
  auto code = json::required<std::int64_t>(value, "code");
  if (!code) return support::fail(std::move(code).error());
  auto text = json::required<std::string>(value, "message");
  if (!text) return support::fail(std::move(text).error());
  std::optional<Json> data;
  // A "data": null is kept as an engaged optional holding null, so to_json writes it again; only a
  // missing member leaves the optional empty.
  if (auto it = value.find("data"); it != value.end()) data = *it;
  return ResponseError{*code, std::move(*text), std::move(data)};
}

Read read_response(const Json& body, RequestId id) {
  // An error takes precedence over a result in the same body. A null "error" counts as absent
  // here, as it does for Fields::optional, so a reply with "error": null and a result reads as a
  // success.
  if (const Json* error = json::member(body, "error")) {
    auto read = read_error(*error);
    if (!read) return support::fail(std::move(read).error());
    return Message(Response{std::move(id), std::move(read).value()});
  }
  // A null result is a valid success, so presence is tested and not the value. The test also
  // guards the next line: operator[] on a const value requires the key to exist.
  if (!body.contains("result")) return support::fail(std::string("a response without result or error"));
  return Message(Response{std::move(id), body["result"]});
}

}  // namespace

support::Result<Message, std::string> from_json(const Json& body) {
  if (!body.is_object()) return support::fail(json::invalid_type(body, "a JSON-RPC message"));
  std::optional<RequestId> id;
  if (auto it = body.find("id"); it != body.end()) {
    id = RequestId::from_json(*it);
    // An id that is present must be readable, even beside a method: {"id": null, "method": "x"}
    // fails here and does not pass as a notification.
    if (!id) return support::fail(json::invalid_type(*it, "a request id (integer or string)"));
  }
  // The method is looked for before the response members, so a body with both a method and a
  // result is still a request or a notification.
  if (auto it = body.find("method"); it != body.end()) {
    if (!it->is_string()) return support::fail(json::invalid_type(*it, "a method name"));
    std::string method = it->get<std::string>();
    if (id) return Message(Request{std::move(*id), std::move(method), params_of(body)});
    return Message(Notification{std::move(method), params_of(body)});
  }
  if (id) return read_response(body, std::move(*id));
  return support::fail(std::string("not a JSON-RPC message: no method and no id"));
}

Json to_json(const Message& message) {
  Json out = {{"jsonrpc", "2.0"}};
  std::visit(support::overloaded{
                 [&](const Request& r) {
                   out["id"] = r.id.to_json();
                   out["method"] = r.method;
                   if (!r.params.is_null()) out["params"] = r.params;
                 },
                 [&](const Notification& n) {
                   out["method"] = n.method;
                   if (!n.params.is_null()) out["params"] = n.params;
                 },
                 [&](const Response& r) {
                   out["id"] = r.id.to_json();
                   std::visit(support::overloaded{
                                  [&](const Json& result) { out["result"] = result; },
                                  [&](const ResponseError& error) {
                                    out["error"] = {{"code", error.code}, {"message", error.message}};
                                    if (error.data) out["error"]["data"] = *error.data;
                                  },
                                  [&](const json::Written& result) {
                                    // Written by this process, so it parses.
                                    auto parsed = json::parse_text(result.text);
                                    // If the text is refused, the result becomes null, so the
                                    // response keeps its "result" member and from_json can still
                                    // read it.
                                    out["result"] = parsed ? std::move(parsed).value() : Json();
                                  },
                              },
                              r.outcome);
                 },
             },
             message);
  return out;
}

namespace {

// The envelope members of a request or notification up to its parameters,
// which follow when present. Members go in the order the JSON library keeps
// them, by name, so the text is the one its value would write.
std::string call_text(const RequestId* id, const std::string& method, const Json& params) {
  std::string out = "{";
  // A null id pointer marks a notification. The comma belongs to the id's piece and goes with it:
  // id 7, method "x" and null params give {"id":7,"jsonrpc":"2.0","method":"x"}, and without the
  // id the text starts at "jsonrpc".
  if (id != nullptr) out += "\"id\":" + json::write_text(id->to_json()) + ",";
  out += "\"jsonrpc\":\"2.0\",\"method\":" + json::write_text(Json(method));
  if (!params.is_null()) out += ",\"params\":" + json::write_text(params);
  out += '}';
  return out;
}

}  // namespace

std::string write_text(const Message& message) {
  return std::visit(support::overloaded{
                        [](const Request& r) { return call_text(&r.id, r.method, r.params); },
                        [](const Notification& n) { return call_text(nullptr, n.method, n.params); },
                        [&](const Response& r) {
                          // "error" sorts before "id", so the prefix built below would put the
                          // members in the wrong order; the library orders them instead. Past this
                          // line the outcome is a Json or a Written, which is why std::get<Json>
                          // below cannot throw.
                          if (r.is_error()) return json::write_text(to_json(message));
                          std::string out = "{\"id\":" + json::write_text(r.id.to_json()) +
                                            ",\"jsonrpc\":\"2.0\",\"result\":";
                          if (const auto* written = std::get_if<json::Written>(&r.outcome)) {
                            out += written->text;
                          } else {
                            out += json::write_text(std::get<Json>(r.outcome));
                          }
                          out += '}';
                          return out;
                        },
                    },
                    message);
}

std::string describe(const Message& message) { return write_text(message); }

// The kind has to match as well as the name: a request with the same method gives false.
bool is_notification(const Message& message, std::string_view method) {
  const auto* n = std::get_if<Notification>(&message);
  return n != nullptr && n->method == method;
}

bool is_request(const Message& message, std::string_view method) {
  const auto* r = std::get_if<Request>(&message);
  return r != nullptr && r->method == method;
}

}  // namespace tarvek_server::message
