#pragma once

// The lint run: one parsed file judged by a list of rules.
// Findings own their texts and outlive the file; the run keeps no shared
// state, so any thread may lint any file.

#include <vector>

#include "support/worker_pool.h"
#include "vlog_linter/context.h"
#include "vlog_linter/registry.h"
#include "vlog_linter/violation.h"

namespace vlog_linter {

// Runs `rules` (any list, any order) over the file of `ctx`, drops findings
// that waiver comments cover and, when `unused-waiver` is among `rules`,
// reports waivers that suppressed nothing, name no rule or are malformed.
// Findings are sorted by start, end, then rule id; equal ones keep rule order.
// With a `pool`, the rules run side by side on it, sharing the context; the
// findings are the same as without one.
std::vector<violation::Violation> lint(context::LintContext& ctx, const registry::RuleList& rules,
                                       support::WorkerPool* pool = nullptr);

}  // namespace vlog_linter
