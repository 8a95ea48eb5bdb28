#pragma once

// Canonical text dump of lint findings, one finding per line followed by its
// fix edits, for tests and the developer tool:
//   3:1 no-tabs 40..41 tab character; indent with spaces
//     fix safe
//     edit 40..41 "  "
// A dump is an owned string read from the findings alone; any thread.

#include <span>
#include <string>

#include "vlog_linter/violation.h"
#include "vlog_parser/lexer/line_index.h"

namespace vlog_linter::dump {

// The findings in their order; lines and columns from `lines` (1-based, bytes).
std::string findings(std::span<const violation::Violation> found,
                     const vlog_parser::line_index::LineIndex& lines);

}  // namespace vlog_linter::dump
