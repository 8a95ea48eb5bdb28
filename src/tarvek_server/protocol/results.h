#pragma once

// Result records the server writes: positions, locations and edits.

#include <cstdint>
#include <functional>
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

// One document's edits, against one text of it: `version` is the version of
// the open document whose text they were computed on, none when no open
// document held that text (a file read from disk).
struct DocumentEdits {
  std::optional<std::int32_t> version;
  std::vector<TextEdit> edits;
};

// Edits per document URI; the map keeps the URIs in order. `lead` is the URI
// of the document the request names, when the edit has one: where the edit
// is written as a list, it comes after the other open documents and before
// the files that were not open. The shapes the edit is written in are
// edit_writer.h's.
struct WorkspaceEdit {
  std::map<std::string, DocumentEdits> documents;
  std::optional<std::string> lead;
};

// The version of each document open in the client, as the server last
// heard of it, by URI.
using OpenVersions = std::map<std::string, std::int32_t, std::less<>>;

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

template <typename T>
json::Json to_json(const std::vector<T>& list) {
  json::Json out = json::Json::array();
  for (const T& item : list) out.push_back(to_json(item));
  return out;
}

}  // namespace tarvek_server::protocol
