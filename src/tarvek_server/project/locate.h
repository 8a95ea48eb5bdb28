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
#include "vlog_semantic/workspace.h"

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
    std::uint32_t mark = 0;  // the bytes of a byte-order mark the editor does not show
  };

  File& file(std::string_view path);

  const state::Workspace& workspace_;
  std::map<std::string, File, std::less<>> files_;
};

// Whether a document with a path equal to `path` is open.
bool is_open(const state::Workspace& workspace, std::string_view path);

// The version of the open document with a path equal to `path` that holds
// `text`, the text a request read for that path: the version an edit
// computed on `text` is for. None when no open document holds that text (a
// file read from disk) or the one that does was stored without a version.
std::optional<std::int32_t> version_of(const state::Workspace& workspace, std::string_view path,
                                       std::string_view text);

// Where the definition `def` of the current index stands in its file's
// current text. The index holds offsets into the text each file had when it
// was built; an open document may have been edited since, so the
// definition is looked for in the document's own analysis instead: the same
// name, kind and container, the same rank among equals. None when the file
// is not indexed or the edited document no longer declares it.
std::optional<vlog_parser::span::TextRange> current_range(const state::Workspace& workspace,
                                                          const vlog_semantic::workspace::Def& def);

// The bytes of a leading byte-order mark of `text` when it was read from
// disk: the editor drops the mark, so it is no character of the first line
// there. 0 for an open document's text, which is as the editor sent it.
std::uint32_t hidden_mark(std::string_view text, bool from_disk);

// `range` of a text in the coordinates of that text without its first
// `mark` bytes.
vlog_parser::span::TextRange past_mark(vlog_parser::span::TextRange range, std::uint32_t mark);

// Protocol positions of a text a request read: the open document's text as
// the editor sent it, or a file's text from disk as the editor shows it,
// without a leading byte-order mark. Copies nothing; `text` must outlive it.
class EditorPositions {
 public:
  EditorPositions(std::string_view text, bool from_disk);
  EditorPositions(const EditorPositions&) = delete;
  EditorPositions& operator=(const EditorPositions&) = delete;

  convert::Position position(std::uint32_t offset) const;
  convert::Range range(vlog_parser::span::TextRange range) const;
  std::uint32_t offset(convert::Position position) const;

 private:
  std::uint32_t skipped_;  // the mark's bytes, when it was dropped
  std::string_view shown_;
  vlog_parser::line_index::LineIndex lines_;
  convert::LineTable table_;
};

}  // namespace tarvek_server::locate
