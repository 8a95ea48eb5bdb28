#pragma once

// Applying the safe fixes of many findings to a text at once.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "vlog_linter/violation.h"

namespace vlog_linter::violation {

// A text with fixes applied and how many fixes went into it.
struct Applied {
  std::string text;
  std::size_t fixes = 0;
};

// `text` with the safe fixes of `findings` applied, each fix whole or not at
// all: a fix whose edits overlap one another, run past the text or split a
// character is skipped, and so is one that starts before an earlier applied
// fix ends. Fixes are taken by the start of their first edit, the earlier
// finding first on a tie.
Applied apply_fixes(std::string_view text, std::span<const Violation> findings);

}  // namespace vlog_linter::violation
