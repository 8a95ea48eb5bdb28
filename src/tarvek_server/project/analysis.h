#pragma once

// The one seam between the server and the semantic library: a document's
// semantic model, the workspace index and a document's resolutions against
// it, under the names the server uses.

#include <string_view>

#include "vlog_parser/tree/ast.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/external.h"
#include "vlog_semantic/semantics.h"
#include "vlog_semantic/workspace.h"

namespace tarvek_server::analysis {

using vlog_semantic::Semantics;
using vlog_semantic::workspace::ExternalResolutions;
using vlog_semantic::workspace::WorkspaceIndex;

// The semantic model of a parsed file; `text` is the text it was parsed from.
// With a `pool` part of the work runs on it, with the same model.
inline Semantics analyze(const vlog_parser::ast::SourceFile& file, std::string_view text,
                         support::WorkerPool* pool = nullptr) {
  return vlog_semantic::analyze(file, text, pool);
}

// The external resolutions of a file's model against `index`; refers to
// neither. With a `pool` the references are looked up side by side.
inline ExternalResolutions resolve_external(const Semantics& semantics, const WorkspaceIndex& index,
                                            support::WorkerPool* pool = nullptr) {
  return vlog_semantic::workspace::resolve_external(semantics.references, index, pool);
}

}  // namespace tarvek_server::analysis
