// Go to definition: within a file, across files and through include directives.

#include "tarvek_server/engines/nav.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_definition(const state::Workspace& workspace, const params::DefinitionParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return empty_list();
  const std::uint32_t offset = d->positions().offset(p.position);
  return protocol::to_json(nav::definition(workspace, p.text_document.uri, offset));
}

}  // namespace tarvek_server::server
