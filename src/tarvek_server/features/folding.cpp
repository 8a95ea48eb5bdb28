// Folding ranges of keyword blocks and comment runs.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_folding_range(Server&, const params::FoldingRangeParams&) { return null_answer(); }

}  // namespace tarvek_server::server
