// Document synchronisation: the open documents follow the editor's texts
// through the four document notifications.

#include "tarvek_server/sync.h"

#include <fmt/format.h>

#include <algorithm>

#include "tarvek_server/server.h"
#include "vlog_parser/line_index.h"

namespace tarvek_server::sync {

namespace {

bool on_boundary(const std::string& text, std::uint32_t offset) {
  return offset == 0 || offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

bool apply_change(std::string& text, const params::ContentChange& change) {
  if (!change.range) {
    text = change.text;
    return true;
  }
  const vlog_parser::line_index::LineIndex index(text);
  const convert::LineTable table(text);
  const convert::Positions positions(text, index, table);
  const std::uint32_t start = positions.offset(change.range->start);
  const std::uint32_t end = std::max(start, positions.offset(change.range->end));
  if (!on_boundary(text, start) || !on_boundary(text, end)) return false;
  text.replace(start, end - start, change.text);
  return true;
}

std::string apply_changes(std::string text, const std::vector<params::ContentChange>& changes) {
  for (const params::ContentChange& change : changes) apply_change(text, change);
  return text;
}

}  // namespace tarvek_server::sync

namespace tarvek_server::server {

void Server::did_open(params::DidOpenParams params) {
  warned.erase(params.uri);
  workspace.set_document(params.uri, std::move(params.text));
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
void Server::did_change(params::DidChangeParams params) {
  if (params.changes.empty()) return;
  const state::Document* open = workspace.document(params.uri);
  std::string text = sync::apply_changes(open != nullptr ? *open->text : std::string(), params.changes);
  warned.erase(params.uri);
  workspace.set_document(params.uri, std::move(text));
  ++generation;
  publish(params.uri);
}

void Server::did_save(params::DidSaveParams params) {
  if (params.text) {
    warned.erase(params.uri);
    workspace.set_document(params.uri, std::move(*params.text));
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
