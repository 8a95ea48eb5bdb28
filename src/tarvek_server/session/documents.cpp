// Document synchronisation: the open documents follow the editor's texts
// through the four document notifications.

#include <string>
#include <utility>

#include "tarvek_server/project/sync.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

void Server::did_open(params::DidOpenParams params) {
  warned.erase(params.uri);
  workspace.set_document(params.uri, std::move(params.text), params.version);
  ++generation;
  if (workspace.roots.empty()) {
    // Single files without folders: the index comes from the open documents.
    reindex();
  } else {
    publish(params.uri);
  }
}

// One typed character, applied and rebuilt: 0.42 ms on 20 KB, 25 ms on 1 MB
// (bench_did_change, release build, before semantic analysis was linked).
// A change without events leaves the text as it is, but the version the
// client gives it is the one an edit of that text must carry.
void Server::did_change(params::DidChangeParams params) {
  if (params.changes.empty()) {
    if (auto open = workspace.documents.find(params.uri); open != workspace.documents.end())
      open->second.version = params.version;
    return;
  }
  const state::Document* open = workspace.document(params.uri);
  std::string text = open != nullptr ? sync::apply_changes(*open->text, open->positions(), params.changes)
                                     : sync::apply_changes(std::string(), params.changes);
  warned.erase(params.uri);
  workspace.set_document(params.uri, std::move(text), params.version);
  ++generation;
  publish(params.uri);
}

void Server::did_save(params::DidSaveParams params) {
  if (params.text) {
    // Saving changes no version: the text sent is the one the client holds.
    const state::Document* open = workspace.document(params.uri);
    const std::optional<std::int32_t> version = open != nullptr ? open->version : std::nullopt;
    warned.erase(params.uri);
    workspace.set_document(params.uri, std::move(*params.text), version);
    ++generation;
  }
  reindex();
}

void Server::did_close(params::DidCloseParams params) {
  warned.erase(params.uri);
  if (auto it = tokens.find(params.uri); it != tokens.end()) tokens.erase(it);
  workspace.close(params.uri);
  send_diagnostics(params.uri, json::Json::array());
}

}  // namespace tarvek_server::server
