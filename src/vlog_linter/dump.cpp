/*
 * Renders findings as plain text in the order given, each fix and its edits indented below their
 * finding.
 */
#include "vlog_linter/dump.h"

#include <fmt/format.h>

#include "vlog_parser/lexer/escape.h"

namespace vlog_linter::dump {

std::string findings(std::span<const violation::Violation> found,
                     const vlog_parser::line_index::LineIndex& lines) {
  std::string out;
  for (const auto& v : found) {
    // Only the start becomes a line and column; the end is printed just as an offset.
    const auto [line, column] = lines.line_col(v.range.start);
    out += fmt::format("{}:{} {} {}..{} {}\n", line, column, v.rule, v.range.start, v.range.end, v.message);
    // A fix without edits still gets its "fix" line below.
    if (!v.fix) continue;
    out +=
        fmt::format("  fix {}\n", v.fix->applicability == violation::Applicability::Safe ? "safe" : "unsafe");
    for (const auto& edit : v.fix->edits) {
      out += fmt::format("  edit {}..{} {}\n", edit.range.start, edit.range.end,
                         vlog_parser::escape::quoted(edit.text, vlog_parser::escape::Style::ControlBytes));
    }
  }
  return out;
}

}  // namespace vlog_linter::dump
