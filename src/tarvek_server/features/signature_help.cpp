// Signature help for the module being instantiated.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_signature_help(Server&, const params::SignatureHelpParams&) { return null_answer(); }

}  // namespace tarvek_server::server
