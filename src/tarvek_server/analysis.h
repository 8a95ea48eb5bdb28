#pragma once

// The one seam between the server and the semantic library: a document's
// semantic model, the workspace index and a document's resolutions against
// it. Until the semantic library and the workspace index are linked into the
// server these are empty stand-ins; linking them replaces the three types
// below by the library's own and the two functions by calls to it, and
// nothing else in the server changes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/ast.h"

namespace tarvek_server::analysis {

// The cross-file index of every project source. Stand-in: files only.
struct WorkspaceIndex {
  std::vector<std::string> files;  // paths; the position is the file's id
};

// One file's scopes, symbols and references. Stand-in: nothing.
struct Semantics {};

// The definitions in other files that one file's qualified and imported
// references resolve to. Stand-in: nothing.
struct ExternalResolutions {};

// The semantic model of a parsed file; `text` is the text it was parsed from.
Semantics analyze(const vlog_parser::ast::SourceFile& file, std::string_view text);

// The external resolutions of a file's model against `index`.
ExternalResolutions resolve_external(const Semantics& semantics, const WorkspaceIndex& index);

}  // namespace tarvek_server::analysis
