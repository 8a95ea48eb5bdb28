#pragma once

// Why a request produced no result, and the two conversions between the
// protocol's JSON and the server's typed records.

#include <cstdint>
#include <exception>
#include <string>
#include <variant>

#include "support/result.h"
#include "tarvek_server/transport/json_read.h"
#include "tarvek_server/transport/message.h"

namespace tarvek_server::server {

// The reply code of a request whose handler broke down.
inline constexpr std::int64_t kInternalError = -32603;

struct Failure {
  struct Unhandled {  // the method is not in the table
    std::string method;
  };
  struct InvalidParams {  // the parameters do not read; the reader's text
    std::string message;
  };
  struct Internal {  // a result cannot be written; the writer's text
    std::string message;
  };
  struct Failed {  // the feature refused; its sentence without "tarvek: "
    std::string message;
  };
  std::variant<Unhandled, InvalidParams, Internal, Failed> kind;
};

// What a handler answers: the result (null included) or a failure.
using Outcome = support::Result<json::Json, Failure>;
// The same for a handler whose answer is too large to build as a JSON value:
// its result written as text.
using WrittenOutcome = support::Result<json::Written, Failure>;

inline Failure failed(std::string sentence) { return Failure{Failure::Failed{std::move(sentence)}}; }

// The one response to a request: the result, or the error of the failure
// (-32601 "unhandled method: {}", -32602 and -32603 with the text unchanged,
// -32803 "tarvek: {}").
message::Response to_response(message::RequestId id, Outcome outcome);
message::Response to_response(message::RequestId id, WrittenOutcome outcome);
message::Response to_response(message::RequestId id, support::Err<Failure> failure);

// Reads request parameters into the record T (which has a static `read`).
template <typename T>
support::Result<T, Failure> decode(json::Json params) {
  auto read = T::read(params);
  if (!read) return support::fail(Failure{Failure::InvalidParams{std::move(read).error()}});
  return std::move(read).value();
}

// Writes a result record (anything `to_json` takes, with `how` after it, such
// as a workspace edit's shape) as a JSON value.
template <typename T, typename... How>
Outcome to_value(const T& value, const How&... how) {
  try {
    return json::Json(to_json(value, how...));
  } catch (const std::exception& e) {
    return support::fail(Failure{Failure::Internal{e.what()}});
  }
}

}  // namespace tarvek_server::server
