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

}  // namespace

json::Json to_json(const WorkspaceEdit& edit, EditShape shape) {
  if (shape == EditShape::Changes) {
    json::Json changes = json::Json::object();
    for (const auto& [uri, document] : edit.documents) changes[uri] = to_json(document.edits);
    return {{"changes", std::move(changes)}};
  }
  // The buffer a request comes from is the one an editor is likeliest to
  // have sent (Neovim sends it before the request, and checks the version of
  // the first entry only), so the other open documents come first, then the
  // lead, then the files that were not open.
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
  // does not send the asked buffer's typing before a rename either): every
  // open document's version comes before the first edit. The entry with a
  // document's edits comes after its version-only one, so a client that
  // keeps one entry per document keeps the edits.
  json::Json list = json::Json::array();
  const auto open =
      std::count_if(order.begin(), order.end(), [](auto it) { return it->second.version.has_value(); });
  if (open > 1) {
    for (const auto it : order) {
      if (it->second.version)
        list.push_back(text_document_edit(it->first, it->second.version, json::Json::array()));
    }
  }
  for (const auto it : order)
    list.push_back(text_document_edit(it->first, it->second.version, to_json(it->second.edits)));
  return {{"documentChanges", std::move(list)}};
}

}  // namespace tarvek_server::protocol
