#pragma once

// Where edits that the libraries give as byte ranges of a file become the
// protocol's edits against that file's text, and where a workspace edit is
// written in the shape the client takes.

#include <string>
#include <string_view>

#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/transport/json_read.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/span.h"

namespace tarvek_server::protocol {

// Edits against one text: their ranges as the text's positions, their new
// text with its line ends written as the text writes them (line_ends).
// Views `text`, which must outlive the writer.
class EditWriter {
 public:
  explicit EditWriter(std::string_view text);

  TextEdit edit(vlog_parser::span::TextRange range, std::string new_text) const;

 private:
  std::string_view text_;
  vlog_parser::line_index::LineIndex lines_;
  convert::LineTable table_;
  std::string_view style_;
};

// The shape a client takes a workspace edit in, fixed by its capabilities.
enum class EditShape {
  // {"changes": {uri: [edits]}}: the URIs in the map's order, no versions.
  Changes,
  // {"documentChanges": [{"textDocument": {"uri", "version"}, "edits"}]}, for
  // a client that declares workspace.workspaceEdit.documentChanges: one
  // TextDocumentEdit per document, the open documents other than the lead
  // first, then the lead, then the documents that were not open (version
  // null), each group in the map's order. The client refuses an edit whose
  // version is not its buffer's, so an edit is never applied to a text it
  // was not computed on. The list begins with an entry that carries a
  // version and no edits for every document whose version the edit checks
  // (every open one, edited or not, for most edits: see to_json), the lead
  // last: unsent typing in any open buffer may hold a use the edit misses,
  // and a client that applies the entries in order and stops at a stale
  // one meets every version before it has edited any file. No file
  // operations.
  DocumentChanges,
};

// The shape of a client that declares (or not) documentChanges.
EditShape edit_shape(bool document_changes);

// The workspace edit as `shape` writes it, `open` being the documents open
// when it was computed. An edited document's own version (DocumentEdits)
// wins over its version in `open`. The version-only entries are left out
// only where they would repeat the first entry: when the one open document
// is one the edit holds at a version. Every workspace edit the server
// sends, as an answer or in "workspace/applyEdit", is written here.
// For an edit that may meet its name in any document (a rename, the port
// commands and actions, include updates): typing in a buffer the server
// has not seen may hold a use it misses, so every open document's version
// is checked.
json::Json to_json(const WorkspaceEdit& edit, EditShape shape, const OpenVersions& open);

// The workspace edit as `shape` writes it, naming the versions of the
// documents it edits and of no other. For an edit whose soundness rests on
// those documents' texts alone (a lint fix, "fix all" of one document):
// typing in another buffer cannot make it wrong, so a client that checks
// versions must not refuse it for that typing.
json::Json to_json_of_edited(const WorkspaceEdit& edit, EditShape shape);

}  // namespace tarvek_server::protocol
