// Hover: declarations and the expansion of macros.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_hover(Server&, const params::HoverParams&) { return null_answer(); }

}  // namespace tarvek_server::server
