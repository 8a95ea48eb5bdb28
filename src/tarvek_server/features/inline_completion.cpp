// Inline completions that close a just-typed construct.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_inline_completion(Server&, const params::InlineCompletionParams&) { return null_answer(); }

}  // namespace tarvek_server::server
