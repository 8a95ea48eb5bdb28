// Renaming a symbol across the project, and the check before it.

#include "vlog_refactor/rename/rename.h"

#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tarvek_server/project/engine_cache.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/project/outside_headers.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/edit_writer.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_refactor/check/new_name.h"

namespace tarvek_server::rename_support {

constexpr std::string_view kSavedOnly = "tarvek can only rename inside a saved file.";

}  // namespace tarvek_server::rename_support

namespace tarvek_server::server {

Outcome handle_prepare_rename(Server& s, const params::TextDocumentPositionParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const convert::Positions positions = d->positions();
  const std::uint32_t offset = positions.offset(p.position);
  if (!d->path) return support::fail(failed(std::string(rename_support::kSavedOnly)));
  // A rename always edits the name it starts on.
  if (auto refused = lone_crs::refusal(s.workspace, p.text_document.uri, *d))
    return support::fail(failed(std::move(*refused)));
  const rename_support::EngineInput input(s.workspace);
  auto scope = vlog_refactor::scope::Scope::build(input.project());
  const auto located = scope.locate(*d->path, offset);
  if (!located) return support::fail(failed(located.error()));
  json::Json out(json::Json::value_t::object);
  out["range"] = protocol::to_json(positions.range(located->range));
  out["placeholder"] = located->name;
  return out;
}

}  // namespace tarvek_server::server

namespace tarvek_server::rename {

// The engine's byte ranges are converted against the very texts it read, so
// an edit never lands on a file that changed on disk in between; an open
// document's edits carry the version of the text read.
support::Result<protocol::PlannedEdit, std::string> rename(server::Server& server, std::string_view uri,
                                                           std::uint32_t offset, std::string_view new_name) {
  const state::Document* d = server.workspace.document(uri);
  if (d == nullptr || !d->path) return support::fail(std::string(rename_support::kSavedOnly));
  // A name that cannot be written is refused before the project is read.
  if (auto named = vlog_refactor::check::check_new_name(new_name); !named)
    return support::fail(std::move(named).error());
  if (auto refused = lone_crs::refusal(server.workspace, uri, *d)) return support::fail(std::move(*refused));
  const rename_support::EngineInput input(server.workspace);
  // The headers outside the project are read-only to the rename: a name
  // they spell makes it refuse rather than leave them stale.
  const std::vector<state::CollectedSource> outside = outside_headers::find(server.workspace);
  const std::vector<vlog_semantic::workspace::FileText> outside_files = outside_headers::file_texts(outside);
  vlog_refactor::scope::Project project = input.project();
  project.outside = outside_files;
  auto result = vlog_refactor::rename::rename(project, *d->path, offset, new_name);
  if (!result) return support::fail(std::move(result).error());

  protocol::PlannedEdit planned;
  planned.edit.lead = uri::path_to_uri(*d->path);
  std::map<std::string, std::string> path_of_uri;
  for (const auto& [path, edits] : result->edits) {
    const std::string* text = nullptr;
    for (const state::CollectedSource& source : input.sources()) {
      if (source.path == path) text = source.text.get();
    }
    const std::optional<std::string> file_uri = uri::path_to_uri(path);
    if (!file_uri || text == nullptr) {
      return support::fail(
          fmt::format("tarvek could not address {} as a document; no edits were made.", path));
    }
    if (auto refused = lone_crs::refusal(server.workspace, path, *text))
      return support::fail(std::move(*refused));
    // Two spellings of one file would otherwise lose one's edits in the map.
    const auto [seen, fresh] = path_of_uri.emplace(*file_uri, path);
    if (!fresh) {
      return support::fail(
          fmt::format("tarvek found {} and {} to be one document to the editor; no edits were made.",
                      seen->second, path));
    }
    // A closed file's byte-order mark is no character to the editor.
    const std::uint32_t mark = locate::hidden_mark(*text, !locate::is_open(server.workspace, path));
    const protocol::EditWriter writer(std::string_view(*text).substr(mark));
    std::vector<protocol::TextEdit> converted;
    converted.reserve(edits.size());
    for (const vlog_refactor::TextEdit& e : edits)
      converted.push_back(writer.edit(locate::past_mark(e.range, mark), e.new_text));
    planned.edit.documents[*file_uri] = {locate::version_of(server.workspace, path, *text),
                                         std::move(converted)};
  }
  planned.notes = std::move(result->notes);
  return planned;
}

}  // namespace tarvek_server::rename
