/*
 * Both functions ignore their arguments and return an empty value for every file and index.
 */
#include "tarvek_server/analysis.h"

namespace tarvek_server::analysis {

Semantics analyze(const vlog_parser::ast::SourceFile&, std::string_view) { return {}; }

ExternalResolutions resolve_external(const Semantics&, const WorkspaceIndex&) { return {}; }

}  // namespace tarvek_server::analysis
