#include "tarvek_server/protocol/edit_writer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tarvek_server/protocol/line_ends.h"

namespace tarvek_server::protocol {

EditWriter::EditWriter(std::string_view text)
    : text_(text), lines_(text), table_(text), style_(line_ends::style_of(text)) {}

TextEdit EditWriter::edit(vlog_parser::span::TextRange range, std::string new_text) const {
  const convert::Positions positions(text_, lines_, table_);
  return TextEdit{positions.range(range), line_ends::in_style(std::move(new_text), style_)};
}

EditShape edit_shape(bool document_changes) {
  return document_changes ? EditShape::DocumentChanges : EditShape::Changes;
}

namespace {

json::Json text_document_edit(const std::string& uri, std::optional<std::int32_t> version, json::Json edits) {
  return {{"textDocument", {{"uri", uri}, {"version", version ? json::Json(*version) : json::Json(nullptr)}}},
          {"edits", std::move(edits)}};
}

// Every open document with the version the edit holds it at: its own
// where the edit names it, else the client's as the server last heard of it.
OpenVersions versions_of(const WorkspaceEdit& edit, const OpenVersions& open) {
  OpenVersions out = open;
  for (const auto& [uri, document] : edit.documents) {
    if (document.version) out.insert_or_assign(uri, *document.version);
  }
  return out;
}

// A version-only entry for every open document, the lead last; none when
// the one open document is one the edit holds at a version, as that
// document's own entry then comes first and checks the same version.
void put_open_versions(json::Json& list, const WorkspaceEdit& edit, const OpenVersions& open) {
  const OpenVersions versions = versions_of(edit, open);
  if (versions.size() == 1) {
    const auto only = edit.documents.find(versions.begin()->first);
    if (only != edit.documents.end() && only->second.version) return;
  }
  const auto lead = edit.lead ? versions.find(*edit.lead) : versions.end();
  for (auto it = versions.begin(); it != versions.end(); ++it) {
    if (it != lead) list.push_back(text_document_edit(it->first, it->second, json::Json::array()));
  }
  if (lead != versions.end())
    list.push_back(text_document_edit(lead->first, lead->second, json::Json::array()));
}

}  // namespace

json::Json to_json(const WorkspaceEdit& edit, EditShape shape, const OpenVersions& open) {
  if (shape == EditShape::Changes) {
    json::Json changes = json::Json::object();
    for (const auto& [uri, document] : edit.documents) changes[uri] = to_json(document.edits);
    return {{"changes", std::move(changes)}};
  }
  // The buffer a request comes from is the one an editor is likeliest to
  // have sent, so the other open documents come first, then the lead, then
  // the files that were not open.
  std::vector<std::map<std::string, DocumentEdits>::const_iterator> order;
  const auto lead = edit.lead ? edit.documents.find(*edit.lead) : edit.documents.end();
  for (auto it = edit.documents.begin(); it != edit.documents.end(); ++it) {
    if (it != lead && it->second.version) order.push_back(it);
  }
  if (lead != edit.documents.end()) order.push_back(lead);
  for (auto it = edit.documents.begin(); it != edit.documents.end(); ++it) {
    if (it != lead && !it->second.version) order.push_back(it);
  }
  // A client that checks versions entry by entry keeps what it applied
  // before the first stale entry, and any open document may be stale (eglot
  // does not send the asked buffer's typing before a rename either), edited
  // or not: typing the server has not seen may use the very name the edit
  // changes. So every open document's version comes before the first edit.
  // The entry with a document's edits comes after its version-only one, so
  // a client that keeps one entry per document keeps the edits.
  json::Json list = json::Json::array();
  put_open_versions(list, edit, open);
  for (const auto it : order)
    list.push_back(text_document_edit(it->first, it->second.version, to_json(it->second.edits)));
  return {{"documentChanges", std::move(list)}};
}

json::Json to_json_of_edited(const WorkspaceEdit& edit, EditShape shape) {
  // With no other open document given, the versions checked are the edited
  // documents' own.
  return to_json(edit, shape, OpenVersions{});
}

}  // namespace tarvek_server::protocol
