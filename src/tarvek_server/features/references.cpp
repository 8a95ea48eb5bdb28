// References across the project and highlights within a document.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_references(Server&, const params::ReferenceParams&) { return empty_list(); }
Outcome handle_document_highlight(Server&, const params::DocumentHighlightParams&) { return null_answer(); }

}  // namespace tarvek_server::server
