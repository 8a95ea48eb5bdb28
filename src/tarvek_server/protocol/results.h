#pragma once

// Result records the server writes: positions, locations and edits.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::protocol {

using convert::Position;
using convert::Range;

struct Location {
  std::string uri;
  Range range;
};

struct TextEdit {
  Range range;
  std::string new_text;
};

// Edits per document URI; the map keeps the URIs in order.
struct WorkspaceEdit {
  std::map<std::string, std::vector<TextEdit>> changes;
};

// A workspace edit with the notes on what it left unchanged.
struct PlannedEdit {
  WorkspaceEdit edit;
  std::vector<std::string> notes;
};

// One entry of the flat workspace-symbol answer.
struct SymbolInformation {
  std::string name;
  std::int32_t kind = 0;  // the protocol's symbol kind
  Location location;
  std::optional<std::string> container_name;
};

// A link of an include directive to the file it names.
struct DocumentLink {
  Range range;
  std::string target;   // the file's URI
  std::string tooltip;  // the file's path
};

json::Json to_json(const Position& position);
json::Json to_json(const DocumentLink& link);
json::Json to_json(const SymbolInformation& symbol);
json::Json to_json(const Range& range);
json::Json to_json(const Location& location);
json::Json to_json(const TextEdit& edit);
json::Json to_json(const WorkspaceEdit& edit);

template <typename T>
json::Json to_json(const std::vector<T>& list) {
  json::Json out = json::Json::array();
  for (const T& item : list) out.push_back(to_json(item));
  return out;
}

}  // namespace tarvek_server::protocol
