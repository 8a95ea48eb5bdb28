#include "tarvek_server/protocol/results.h"

namespace tarvek_server::protocol {

// Positions and ranges are built member by member: the initializer-list form
// makes and frees a two-element array per member, and a long list of
// diagnostics holds a hundred thousand ranges.
json::Json to_json(const Position& position) {
  json::Json out(json::Json::value_t::object);
  auto& members = out.get_ref<json::Json::object_t&>();
  members.emplace("line", position.line);
  members.emplace("character", position.character);
  return out;
}

json::Json to_json(const Range& range) {
  json::Json out(json::Json::value_t::object);
  auto& members = out.get_ref<json::Json::object_t&>();
  members.emplace("start", to_json(range.start));
  members.emplace("end", to_json(range.end));
  return out;
}

json::Json to_json(const Location& location) {
  return {{"uri", location.uri}, {"range", to_json(location.range)}};
}

json::Json to_json(const TextEdit& edit) {
  return {{"range", to_json(edit.range)}, {"newText", edit.new_text}};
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
