#include "tarvek_server/protocol/edit_writer.h"

#include <utility>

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

json::Json text_document_edit(const std::string& uri, const DocumentEdits& document) {
  json::Json version = document.version ? json::Json(*document.version) : json::Json(nullptr);
  return {{"textDocument", {{"uri", uri}, {"version", std::move(version)}}},
          {"edits", to_json(document.edits)}};
}

}  // namespace

json::Json to_json(const WorkspaceEdit& edit, EditShape shape) {
  if (shape == EditShape::Changes) {
    json::Json changes = json::Json::object();
    for (const auto& [uri, document] : edit.documents) changes[uri] = to_json(document.edits);
    return {{"changes", std::move(changes)}};
  }
  // A client that checks versions entry by entry keeps the entries it
  // applied before the first stale one. The buffer a request comes from is
  // the one an editor is likeliest to have sent (Neovim always sends it
  // first), so the other open documents come first: a stale one stops the
  // edit before any file is touched. Files that were not open come last.
  json::Json list = json::Json::array();
  const auto lead = edit.lead ? edit.documents.find(*edit.lead) : edit.documents.end();
  for (auto it = edit.documents.begin(); it != edit.documents.end(); ++it) {
    if (it != lead && it->second.version) list.push_back(text_document_edit(it->first, it->second));
  }
  if (lead != edit.documents.end()) list.push_back(text_document_edit(lead->first, lead->second));
  for (auto it = edit.documents.begin(); it != edit.documents.end(); ++it) {
    if (it != lead && !it->second.version) list.push_back(text_document_edit(it->first, it->second));
  }
  return {{"documentChanges", std::move(list)}};
}

}  // namespace tarvek_server::protocol
