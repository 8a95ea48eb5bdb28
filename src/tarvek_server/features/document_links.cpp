// Include directives as links to the files they reach.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_document_link(Server&, const params::DocumentLinkParams&) { return empty_list(); }

}  // namespace tarvek_server::server
