// Renaming a symbol across the project, and the check before it.

#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_prepare_rename(Server& s, const params::TextDocumentPositionParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  if (!d->path) return support::fail(failed("tarvek can only rename inside a saved file."));
  return null_answer();
}

}  // namespace tarvek_server::server

namespace tarvek_server::rename {

support::Result<protocol::PlannedEdit, std::string> rename(server::Server& server, std::string_view uri,
                                                           std::uint32_t, std::string_view) {
  const state::Document* d = server.workspace.document(uri);
  if (d == nullptr || !d->path)
    return support::fail(std::string("tarvek can only rename inside a saved file."));
  return support::fail(std::string("renaming is not available in this build."));
}

}  // namespace tarvek_server::rename
