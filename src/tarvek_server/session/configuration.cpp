// The client settings in force, the configuration pull and the file watchers
// that follow the file list in force.

#include <fmt/format.h>

#include "support/unicode.h"
#include "tarvek_server/project/watch.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

namespace {

// The source glob is in the list whether or not a file list is set, so sources stay watched when
// the path is absent or cannot be written.
json::Json watchers_for(const std::optional<std::string>& filelist) {
  json::Json list = json::Json::array({{{"globPattern", watch::kSourceGlob}}});
  // A path that is not valid Unicode cannot be written as a glob.
  if (filelist && support::is_valid_utf8(*filelist))
    list.push_back({{"globPattern", watch::escape_glob(*filelist)}});
  return list;
}

}  // namespace

// Both comparisons need the old state, so the file list path and the source difference are taken
// before the new settings move in. Reindexing and registration are decided separately: a change
// that leaves the file list path alone sends no registration.
void Server::apply_settings(settings::ClientSettings next) {
  const std::optional<std::string> before = workspace.filelist_path();
  const bool sources_changed = settings::sources_differ(workspace.settings, next);
  workspace.settings = std::move(next);
  if (sources_changed) reindex();
  if (workspace.filelist_path() != before) register_watchers();
}

void Server::apply_settings_payload(const json::Json& payload) {
  apply_settings(settings::from_payload(payload));
}

void Server::request_configuration() {
  if (!configuration_pull) return;
  std::string id = send_request("workspace/configuration", {{"items", {{{"section", "tarvek"}}}}});
  pending.insert_or_assign(RequestId(std::move(id)), Pending{Pending::Configuration{}});
}

void Server::register_watchers() {
  if (!dynamic_watchers) return;
  if (std::optional<std::string> previous = std::exchange(watcher_registration, std::nullopt)) {
    // The protocol itself spells this key "unregisterations"; a corrected spelling would not be
    // read by clients.
    send_request(
        "client/unregisterCapability",
        {{"unregisterations", {{{"id", *previous}, {"method", "workspace/didChangeWatchedFiles"}}}}});
  }
  json::Json watchers = watchers_for(workspace.filelist_path());
  // The counter gives each registration an id of its own: at 3 it yields "tarvek-watched-files-3"
  // and moves to 4. The id is stored before the send below moves it away.
  std::string id = fmt::format("tarvek-watched-files-{}", watch_counter++);
  watcher_registration = id;
  send_request("client/registerCapability", {{"registrations",
                                              {{{"id", std::move(id)},
                                                {"method", "workspace/didChangeWatchedFiles"},
                                                {"registerOptions", {{"watchers", std::move(watchers)}}}}}}});
}

}  // namespace tarvek_server::server
