#pragma once

// The client settings under the section "tarvek": the formatter's width and
// indent, the sources left out of the index, an explicit file list, inline
// completion templates and formatting on save.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::settings {

struct ClientSettings {
  std::optional<std::uint32_t> line_length;  // "lineLength", 40..400
  std::optional<std::uint32_t> indent;       // "indent", 1..8
  std::vector<std::string> exclude;          // "exclude": walk patterns after the configuration file's
  std::optional<std::string> filelist;       // "filelist": trimmed, never empty
  std::optional<bool> inline_templates;      // "inlineTemplates": only false turns them off
  bool format_on_save = false;               // "formatOnSave"

  friend bool operator==(const ClientSettings&, const ClientSettings&) = default;
};

// The settings of {"tarvek": {...}}. Anything else, and every key that is
// missing, of another type or out of range, gives the default. Never fails.
ClientSettings from_payload(const json::Json& value);

// Whether going from `before` to `after` changes the index's sources (the
// exclude list, in order, or the file list).
bool sources_differ(const ClientSettings& before, const ClientSettings& after);

}  // namespace tarvek_server::settings
