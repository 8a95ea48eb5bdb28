#pragma once

// Locations in files that may or may not be open: the text is the open
// document's unsaved text when there is one, else the file's text as the
// source cache keeps it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/results.h"
#include "vlog_parser/lexer/line_index.h"

namespace tarvek_server::locate {

// Converts the locations of one request: each file's URI, text and line
// tables are found once, however many locations fall in it. Borrows the
// workspace, which must not change while the Locator lives.
class Locator {
 public:
  explicit Locator(const state::Workspace& workspace) : workspace_(workspace) {}

  // The URI of `path` and the byte range [start, end) as protocol positions
  // in the file's text; none when the path has no URI or no readable text.
  std::optional<protocol::Location> location(std::string_view path, std::uint32_t start, std::uint32_t end);

 private:
  // One file's text, with the tables that convert in it when it is not an
  // open document's (whose own tables serve).
  struct File {
    std::optional<std::string> uri;
    std::shared_ptr<const std::string> text;  // null: no readable text
    std::optional<convert::Positions> positions;
    std::unique_ptr<vlog_parser::line_index::LineIndex> lines;
    std::unique_ptr<convert::LineTable> table;
  };

  File& file(std::string_view path);

  const state::Workspace& workspace_;
  std::map<std::string, File, std::less<>> files_;
};

}  // namespace tarvek_server::locate
