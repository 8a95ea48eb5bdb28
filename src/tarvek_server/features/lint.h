#pragma once

// The linter as the editor sees it: an open document judged by the default
// rules, and each finding as a protocol diagnostic.

#include <vector>

#include "support/worker_pool.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/transport/json_read.h"
#include "vlog_linter/violation.h"

namespace tarvek_server::lint {

// The default rules' findings for `document`, in the lint run's order. The
// run borrows the document's semantic model instead of analysing the file
// again; nothing of the run is kept. With a `pool` the rules run side by side
// on it, with the same findings.
std::vector<vlog_linter::violation::Violation> findings(const state::Document& document,
                                                        support::WorkerPool* pool = nullptr);

// A finding as a diagnostic: Warning, the rule id as "code", source
// "tarvek". Its fix is not carried over.
json::Json diagnostic(const convert::Positions& positions, const vlog_linter::violation::Violation& finding);

}  // namespace tarvek_server::lint
