// Reindexing outside start-up, and the workspace notifications that cause
// it: watched files, file renames and deletions, configuration and folders.

#include <fmt/format.h>

#include <algorithm>

#include "tarvek_server/project/file_ops.h"
#include "tarvek_server/project/watch.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

namespace {

// Only 1 takes the singular: 0 gives "0 files indexed", 1 gives "1 file indexed".
std::string indexed_message(std::size_t n) { return fmt::format("{} file{} indexed", n, n == 1 ? "" : "s"); }

// Compares with same_path instead of string equality, the same test that decides below whether the
// roots changed.
bool holds(const std::vector<std::string>& paths, std::string_view p) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& q) { return state::same_path(p, q); });
}

}  // namespace

std::vector<std::string> folder_paths(const std::vector<std::string>& folder_uris) {
  std::vector<std::string> out;
  for (const std::string& u : folder_uris) {
    // A URI that gives no path is skipped, so the result can be shorter than the input.
    if (auto p = uri::uri_to_path(u)) out.push_back(std::move(*p));
  }
  return out;
}

void Server::reindex() {
  const std::optional<std::string> token = begin_indexing();
  std::vector<std::string> notes = workspace.rebuild_index();
  if (token) progress(connection, *token, protocol::ProgressEnd{indexed_message(workspace.indexed_files())});
  if (code_lens_refresh) send_request("workspace/codeLens/refresh", nullptr);
  // Stepped after the rebuild and before publishing, so the result id made from it changes along
  // with the index.
  ++generation;
  report_scope(connection, std::move(notes));
  for (const std::string& uri : workspace.open_uris()) publish(uri);
}

void Server::reindex_for(const std::vector<std::string>& paths) {
  // Held in a local because the lambda passes a view into this string.
  const std::optional<std::string> filelist = workspace.filelist_path();
  const bool matters = std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
    return watch::watched(p, filelist ? std::optional<std::string_view>(*filelist) : std::nullopt);
  });
  // One reindex serves the whole list, however many paths match; an empty list causes none.
  if (matters) reindex();
}

void Server::did_change_watched_files(params::DidChangeWatchedFilesParams params) {
  std::vector<std::string> paths;
  for (const std::string& u : params.uris) {
    if (auto p = uri::uri_to_path(u)) paths.push_back(std::move(*p));
  }
  // Done for all the paths before the check below, whether or not a reindex follows.
  workspace.read_again(paths);
  reindex_for(paths);
}

void Server::did_rename_files(params::DidRenameFilesParams params) {
  reindex_for(file_ops::renamed(params.files));
}

void Server::did_delete_files(params::DidDeleteFilesParams params) {
  std::vector<std::string> paths;
  for (const std::string& u : params.uris) {
    if (auto p = file_ops::path_of(u)) paths.push_back(std::move(*p));
  }
  reindex_for(paths);
}

void Server::did_change_configuration(params::DidChangeConfigurationParams params) {
  const json::Json& value = params.settings;
  // Null and {} carry no settings, so a client that can be asked is asked for them; from any other
  // client even an empty value is applied as it stands.
  const bool empty = value.is_null() || (value.is_object() && value.empty());
  if (empty && configuration_pull) return request_configuration();
  apply_settings(settings::from_payload(value));
}

void Server::did_change_workspace_folders(params::DidChangeWorkspaceFoldersParams params) {
  // Taken before the roots are edited, for the comparison at the end.
  const std::optional<std::string> before = workspace.filelist_path();
  const std::vector<std::string> added = folder_paths(params.added);
  const std::vector<std::string> removed = folder_paths(params.removed);
  const std::vector<std::string> old_roots = workspace.roots;
  std::vector<std::string>& roots = workspace.roots;
  // Removal comes first, so a folder both removed and added moves to the end: roots [a, b] with a
  // in both lists become [b, a], which counts as a change because order matters below.
  std::erase_if(roots, [&](const std::string& root) { return holds(removed, root); });
  for (const std::string& p : added) {
    if (!holds(roots, p)) roots.push_back(p);
  }
  // The sizes are compared first because this form of std::equal reads as many elements of
  // old_roots as roots has.
  const bool changed =
      roots.size() != old_roots.size() ||
      !std::equal(roots.begin(), roots.end(), old_roots.begin(),
                  [](const std::string& a, const std::string& b) { return state::same_path(a, b); });
  if (changed) reindex();
  if (workspace.filelist_path() != before) register_watchers();
}

}  // namespace tarvek_server::server
