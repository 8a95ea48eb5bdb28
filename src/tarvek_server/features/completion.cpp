// Completion: instantiations, symbols in scope, workspace definitions, macros, templates, keywords, words.

#include "tarvek_server/engines/completion_engine.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_completion(const state::Workspace& workspace, bool snippet_support,
                          const params::CompletionParams& p) {
  return completion::completions(workspace, p.text_document.uri, p.position, snippet_support);
}

}  // namespace tarvek_server::server
