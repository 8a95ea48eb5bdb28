// Code actions: lint quick fixes, fix-all and the port actions.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_code_action(Server&, const params::CodeActionParams&) { return null_answer(); }

}  // namespace tarvek_server::server
