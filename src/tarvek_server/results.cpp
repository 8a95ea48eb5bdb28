/*
 * Turns result records into the JSON objects sent to the client. Larger records are built from the
 * smaller ones: a location or a text edit writes its range through the range overload, which in
 * turn writes its two positions.
 */
#include "tarvek_server/results.h"

namespace tarvek_server::protocol {

json::Json to_json(const Position& position) {
  return {{"line", position.line}, {"character", position.character}};
}

json::Json to_json(const Range& range) {
  return {{"start", to_json(range.start)}, {"end", to_json(range.end)}};
}

json::Json to_json(const Location& location) {
  return {{"uri", location.uri}, {"range", to_json(location.range)}};
}

json::Json to_json(const TextEdit& edit) {
  return {{"range", to_json(edit.range)}, {"newText", edit.new_text}};
}

json::Json to_json(const WorkspaceEdit& edit) {
  // Starting from an empty object makes an edit without changes come out as {"changes": {}} rather
  // than with a null member.
  json::Json changes = json::Json::object();
  for (const auto& [uri, edits] : edit.changes) changes[uri] = to_json(edits);
  return {{"changes", std::move(changes)}};
}

json::Json to_json(const DocumentLink& link) {
  return {{"range", to_json(link.range)}, {"target", link.target}, {"tooltip", link.tooltip}};
}

json::Json to_json(const SymbolInformation& symbol) {
  json::Json out = {{"name", symbol.name}, {"kind", symbol.kind}, {"location", to_json(symbol.location)}};
  if (symbol.container_name) out["containerName"] = *symbol.container_name;
  return out;
}

}  // namespace tarvek_server::protocol
