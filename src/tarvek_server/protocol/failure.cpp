#include "tarvek_server/protocol/failure.h"

#include <fmt/format.h>

#include "support/overloaded.h"

namespace tarvek_server::server {

namespace {

constexpr std::int64_t kMethodNotFound = -32601;
constexpr std::int64_t kInvalidParams = -32602;
constexpr std::int64_t kRequestFailed = -32803;

}  // namespace

message::Response to_response(message::RequestId id, Outcome outcome) {
  using message::Response;
  if (outcome) return Response::ok(std::move(id), std::move(outcome).value());
  Failure failure = std::move(outcome).error();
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
                          return Response::error(std::move(id), kRequestFailed,
                                                 fmt::format("tarvek: {}", f.message));
                        },
                    },
                    failure.kind);
}

}  // namespace tarvek_server::server
