#include "tarvek_server/project/engine_cache.h"

namespace tarvek_server::rename_support {

// What the refactoring engine keeps of unchanged files between requests, so
// that a rename in a large project analyses little more than the files it
// edits. Requests run on the main thread only, one at a time.
vlog_refactor::scope::Cache& engine_cache() {
  static vlog_refactor::scope::Cache cache;
  return cache;
}

}  // namespace tarvek_server::rename_support
