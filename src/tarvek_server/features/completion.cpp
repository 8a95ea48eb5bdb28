// Completion: instantiations, symbols in scope, workspace definitions, macros, templates, keywords, words.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_completion(Server&, bool, const params::CompletionParams&) { return null_answer(); }

}  // namespace tarvek_server::server
