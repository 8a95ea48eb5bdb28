#pragma once

// The entry point of the library: one parsed file into its semantic model.
// The model owns everything it holds, so it outlives the tree and the text it
// came from. No shared state: any thread may analyse.

#include <string_view>

#include "support/worker_pool.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_semantic/semantics.h"

namespace vlog_semantic {

// Binds the declarations of `file` into scopes and symbols and resolves every
// use of a name within the file; uses the file cannot settle keep the paths
// under which the workspace index may know them. `text` must be the text the
// file was parsed from. Never fails; the result refers to neither argument.
// With a `pool`, a large file's top-level items are bound in parts and the
// uses resolved side by side on it, with the same result.
Semantics analyze(const vlog_parser::ast::SourceFile& file, std::string_view text,
                  support::WorkerPool* pool = nullptr);

}  // namespace vlog_semantic
