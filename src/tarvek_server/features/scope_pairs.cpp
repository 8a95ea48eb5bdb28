// The custom request for the keyword scope pairs of a document.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_scope_pairs(Server&, const pairs::ScopePairsParams&) { return null_answer(); }

}  // namespace tarvek_server::server
