#pragma once

// The refactoring engine's cache of unchanged files, shared by every feature
// that builds a refactoring scope (rename, references), so that the project
// is analysed once for all of them. Main thread only, one request at a time.

#include "vlog_refactor/scope/scope.h"

namespace tarvek_server::rename_support {

vlog_refactor::scope::Cache& engine_cache();

}  // namespace tarvek_server::rename_support
