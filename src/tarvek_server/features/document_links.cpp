// Include directives as links to the files they reach.

#include "tarvek_server/project/includes.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

// Resolves the document's include directives from its path, its text and the workspace's disk
// files, then places the links by the document's positions; a document the workspace lacks gets an
// empty list.
Outcome handle_document_link(const state::Workspace& workspace, const params::DocumentLinkParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return empty_list();
  const auto resolved = includes::resolved(workspace.includes, d->path, *d->text, workspace.disk_files());
  return protocol::to_json(includes::document_links(resolved, d->positions()));
}

}  // namespace tarvek_server::server
