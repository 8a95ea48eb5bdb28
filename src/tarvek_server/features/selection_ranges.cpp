// Selection ranges that grow through tokens, syntax and keyword blocks.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_selection_range(Server&, const params::SelectionRangeParams&) { return null_answer(); }

}  // namespace tarvek_server::server
