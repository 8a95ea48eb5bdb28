#pragma once

// The result of "initialize": everything the server offers, built once.

#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::capabilities {

inline constexpr const char* kServerName = "tarvek-server";
inline constexpr const char* kServerVersion = "0.10.0";

// The whole result: "capabilities", "serverInfo" and "offsetEncoding".
// `ranges_support`: the client formats several ranges in one request, so
// range formatting is announced as {"rangesSupport": true}.
json::Json initialize_result(bool ranges_support);

}  // namespace tarvek_server::capabilities
