/*
 * Turns what a handler produced into the response for its request id. The to_response overloads
 * differ in how they treat a success, while their failures all meet in error_response, which picks
 * the code and text by the kind of failure.
 */
#include "tarvek_server/protocol/failure.h"

#include <fmt/format.h>

#include "support/overloaded.h"

namespace tarvek_server::server {

namespace {

constexpr std::int64_t kMethodNotFound = -32601;
constexpr std::int64_t kInvalidParams = -32602;
constexpr std::int64_t kRequestFailed = -32803;

message::Response error_response(message::RequestId id, Failure failure) {
  using message::Response;
  // No catch-all here: a new alternative in Failure::kind does not compile until it gets its own
  // code. Just one lambda runs, so `id` is moved from once.
  return std::visit(support::overloaded{
                        [&](Failure::Unhandled& f) {
                          return Response::error(std::move(id), kMethodNotFound,
                                                 fmt::format("unhandled method: {}", f.method));
                        },
                        [&](Failure::InvalidParams& f) {
                          return Response::error(std::move(id), kInvalidParams, std::move(f.message));
                        },
                        [&](Failure::Internal& f) {
                          return Response::error(std::move(id), kInternalError, std::move(f.message));
                        },
                        [&](Failure::Failed& f) {
                          // The prefix is added here, so a sentence that already carried it would
                          // show it twice.
                          return Response::error(std::move(id), kRequestFailed,
                                                 fmt::format("tarvek: {}", f.message));
                        },
                    },
                    failure.kind);
}

}  // namespace

message::Response to_response(message::RequestId id, Outcome outcome) {
  // Tests for success, not for content: a null result is still answered as ok.
  if (outcome) return message::Response::ok(std::move(id), std::move(outcome).value());
  return error_response(std::move(id), std::move(outcome).error());
}

message::Response to_response(message::RequestId id, support::Err<Failure> failure) {
  return error_response(std::move(id), std::move(failure.error));
}

message::Response to_response(message::RequestId id, WrittenOutcome outcome) {
  // The result is already written text, so it goes into the response without becoming a JSON
  // value.
  if (outcome) return message::Response{std::move(id), std::move(outcome).value()};
  return error_response(std::move(id), std::move(outcome).error());
}

}  // namespace tarvek_server::server
