#include "vlog_linter/dump.h"

#include <fmt/format.h>

namespace vlog_linter::dump {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string findings(std::span<const violation::Violation> found,
                     const vlog_parser::line_index::LineIndex& lines) {
  std::string out;
  for (const auto& v : found) {
    const auto [line, column] = lines.line_col(v.range.start);
    out += fmt::format("{}:{} {} {}..{} {}\n", line, column, v.rule, v.range.start, v.range.end, v.message);
    if (!v.fix) continue;
    out +=
        fmt::format("  fix {}\n", v.fix->applicability == violation::Applicability::Safe ? "safe" : "unsafe");
    for (const auto& edit : v.fix->edits) {
      out += fmt::format("  edit {}..{} {}\n", edit.range.start, edit.range.end, quoted(edit.text));
    }
  }
  return out;
}

}  // namespace vlog_linter::dump
