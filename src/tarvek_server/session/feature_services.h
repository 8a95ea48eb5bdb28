#pragma once

// Services of the editing and navigation features that the dispatcher's own
// arms call: rename, the two kinds of command, and workspace symbols.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::server {
class Server;
}

namespace tarvek_server::rename {

// Renames the symbol at `offset` of the open document `uri` to `new_name`:
// the edit and its notes, or a refusal sentence (without "tarvek: ").
support::Result<protocol::PlannedEdit, std::string> rename(server::Server& server, std::string_view uri,
                                                           std::uint32_t offset, std::string_view new_name);

}  // namespace tarvek_server::rename

namespace tarvek_server::lens {

// "tarvek.showInstantiations": the instantiation sites of the module named by
// the first argument, or a refusal sentence.
support::Result<std::vector<protocol::Location>, std::string> execute(
    server::Server& server, const std::vector<json::Json>& arguments);

}  // namespace tarvek_server::lens

namespace tarvek_server::ports {

// The port commands "tarvek.addPort", "tarvek.removePort" and
// "tarvek.propagatePorts": the edit and its notes, or a refusal sentence;
// every other command is refused.
support::Result<protocol::PlannedEdit, std::string> execute(server::Server& server, std::string_view command,
                                                            const std::vector<json::Json>& arguments);

}  // namespace tarvek_server::ports

namespace tarvek_server::symbols {

// The project's definitions whose names match `query`, in answer order.
std::vector<protocol::SymbolInformation> workspace_symbols(const server::Server& server,
                                                           std::string_view query);

}  // namespace tarvek_server::symbols
