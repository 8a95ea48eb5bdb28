#pragma once

// The start of the exchange: "initialize", its result, and "initialized".

#include <string>
#include <vector>

#include "support/result.h"
#include "tarvek_server/protocol/protocol.h"
#include "tarvek_server/transport/connection.h"

namespace tarvek_server::handshake {

// What the handshake learned about the client.
struct Handshake {
  protocol::ClientCapabilities client;  // all false when the parameters did not read
  std::vector<std::string> roots;       // workspace root paths, in order
};

// Waits for "initialize" (answering other requests -32002), sends the
// initialize result and waits for "initialized". Fails with the texts
// "expected initialize request, got {}", "expected initialized notification,
// got: {}" or "disconnected channel".
support::Result<Handshake, std::string> run(const connection::Connection& connection);

// capabilities.textDocument.rangeFormatting.rangesSupport is the boolean true,
// read from the raw parameters whatever else they hold.
bool ranges_support(const json::Json& params);

// The file paths of the workspace folders; when none converts, the path of
// rootUri; else nothing.
std::vector<std::string> roots_of(const protocol::InitializeParams& params);

}  // namespace tarvek_server::handshake
