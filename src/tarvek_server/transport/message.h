#pragma once

// JSON-RPC 2.0 messages as the connection reads and writes them.
// Messages own their contents and move between threads whole.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "support/result.h"
#include "tarvek_server/transport/json_read.h"
#include "tarvek_server/transport/json_writer.h"

namespace tarvek_server::message {

using json::Json;

// A request id: any JSON integer that fits in 64 bits, or a string; echoed
// exactly as received. Ids of different kinds never compare equal (5 != "5").
// Non-negative integers up to INT64_MAX are always held as std::int64_t, so
// equal numbers have one representation.
class RequestId {
 public:
  RequestId(std::int64_t n) : value_(n) {}
  RequestId(int n) : value_(std::int64_t{n}) {}
  RequestId(std::string s) : value_(std::move(s)) {}
  RequestId(const char* s) : value_(std::string(s)) {}

  // Reads an id; none for null, floats, booleans, arrays and objects.
  static std::optional<RequestId> from_json(const Json& value);
  Json to_json() const;

  auto operator<=>(const RequestId&) const = default;
  bool operator==(const RequestId&) const = default;

 private:
  std::variant<std::int64_t, std::uint64_t, std::string> value_;
};

struct Request {
  RequestId id;
  std::string method;
  Json params;  // null when the message carried none
};

struct Notification {
  std::string method;
  Json params;  // null when the message carried none
};

struct ResponseError {
  std::int64_t code = 0;
  std::string message;
  std::optional<Json> data;
};

struct Response {
  RequestId id;
  // The result, the error, or a result the server wrote as text already
  // (only in the server's own answers).
  std::variant<Json, ResponseError, json::Written> outcome;

  static Response ok(RequestId id, Json result) { return {std::move(id), std::move(result)}; }
  static Response error(RequestId id, std::int64_t code, std::string message) {
    return {std::move(id), ResponseError{code, std::move(message), std::nullopt}};
  }
  bool is_error() const { return outcome.index() == 1; }
};

using Message = std::variant<Request, Notification, Response>;

// Reads a parsed body as a message; the error says why it is not one.
support::Result<Message, std::string> from_json(const Json& body);

// The message with "jsonrpc": "2.0"; a written result is parsed back.
Json to_json(const Message& message);

// The message's compact JSON text, as json::write_text writes to_json's value;
// parameters and results are written without a copy of their value, a
// written result is spliced in as it stands.
std::string write_text(const Message& message);

// One-line rendering used in error texts: write_text's.
std::string describe(const Message& message);

bool is_notification(const Message& message, std::string_view method);
bool is_request(const Message& message, std::string_view method);

}  // namespace tarvek_server::message
