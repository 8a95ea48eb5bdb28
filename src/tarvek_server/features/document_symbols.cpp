// The outline of one document.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_document_symbol(Server&, const params::DocumentSymbolParams&) { return null_answer(); }

}  // namespace tarvek_server::server
