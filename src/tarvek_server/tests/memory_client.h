#pragma once

// Helpers for tests that play the client on an in-memory connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek_server/transport/connection.h"
#include "tarvek_server/transport/json_text.h"
#include "tarvek_server/transport/message.h"

namespace tarvek_server::memory_client {

using message::Json;
using message::Message;

inline Message request(message::RequestId id, std::string method, Json params = Json()) {
  return message::Request{std::move(id), std::move(method), std::move(params)};
}

inline Message notification(std::string method, Json params = Json()) {
  return message::Notification{std::move(method), std::move(params)};
}

inline Message result(message::RequestId id, Json value) {
  return message::Response::ok(std::move(id), std::move(value));
}

inline Message error(message::RequestId id, std::int64_t code, std::string text) {
  return message::Response::error(std::move(id), code, std::move(text));
}

// Everything the server has sent so far, as one JSON text per message.
inline std::vector<std::string> sent(const connection::MemoryPeer& peer) {
  std::vector<std::string> out;
  while (auto m = peer.from_server->try_receive()) out.push_back(message::describe(*m));
  return out;
}

// Everything the server has sent so far, parsed.
inline std::vector<Json> sent_json(const connection::MemoryPeer& peer) {
  std::vector<Json> out;
  while (auto m = peer.from_server->try_receive()) out.push_back(message::to_json(*m));
  return out;
}

// A result the server wrote as text, read back; a text that does not parse
// fails the test.
inline Json read_written(const json::Written& written) {
  auto parsed = json::parse_text(written.text);
  EXPECT_TRUE(parsed.ok()) << written.text;
  return parsed ? std::move(parsed).value() : Json();
}

}  // namespace tarvek_server::memory_client
