#pragma once

// The linter as the editor sees it: each finding of a document (see
// state::Document::findings) as a protocol diagnostic.

#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/transport/json_read.h"
#include "vlog_linter/violation.h"

namespace tarvek_server::lint {

// A finding as a diagnostic: Warning, the rule id as "code", source
// "tarvek". Its fix is not carried over.
json::Json diagnostic(const convert::Positions& positions, const vlog_linter::violation::Violation& finding);

}  // namespace tarvek_server::lint
