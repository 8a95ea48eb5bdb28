// Inlay hints naming the ports and parameters that positional connections fill.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_inlay_hint(Server&, const params::InlayHintParams&) { return empty_list(); }

}  // namespace tarvek_server::server
