// Completion: instantiations, symbols in scope, workspace definitions, macros, templates, keywords, words.

#include "tarvek_server/engines/completion_engine.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_completion(const state::Workspace& workspace, bool snippet_support,
                          const params::CompletionParams& p) {
  // An item's edit would land on another line in a document with a lone
  // "\r", so it gets none, as a place where nothing completes does.
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d != nullptr && lone_crs::refusal(workspace, p.text_document.uri, *d)) return null_answer();
  return completion::completions(workspace, p.text_document.uri, p.position, snippet_support);
}

}  // namespace tarvek_server::server
