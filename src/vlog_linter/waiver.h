#pragma once

// Waiver comments: "tarvek:" (or "verilog_lint:") followed by `waive`,
// `waive-start` or `waive-stop` and one rule id. A `waive` after code covers
// its own line, alone on a line the next one; a span runs from `waive-start`
// to the matching `waive-stop`, or to the end of the file.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vlog_linter/context.h"
#include "vlog_linter/violation.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_linter::waiver {

using vlog_parser::span::TextRange;

// The last line of a span that is never stopped: the rest of the file.
inline constexpr std::uint32_t kEndOfFile = std::numeric_limits<std::uint32_t>::max();

namespace coverage {
struct Line {
  std::uint32_t line;  // 1-based
};
struct Span {
  std::uint32_t first;  // 1-based, inclusive
  std::uint32_t last;   // 1-based, inclusive
};
}  // namespace coverage

using Coverage = std::variant<coverage::Line, coverage::Span>;

// One waiver, or one malformed or unmatched waiver comment (`error` set,
// `rule` empty: it never matches a finding).
struct Entry {
  std::string rule;
  std::optional<std::string> error;
  TextRange range;  // the comment; for a span its `waive-start` comment
  Coverage coverage = coverage::Line{0};
  bool native_prefix = true;  // "tarvek:" rather than "verilog_lint:"
  bool used = false;
};

struct Waivers {
  std::vector<Entry> entries;  // comment order; never-stopped spans last

  // Parses the file's comments (sorted by position) into waivers; `ctx`
  // supplies the lines the comments stand on.
  static Waivers parse(std::span<const vlog_parser::token::Comment> comments,
                       const context::LintContext& ctx);

  // Drops every finding some entry covers and marks every covering entry
  // used; the remaining findings keep their order.
  std::vector<violation::Violation> filter(std::vector<violation::Violation> findings,
                                           const context::LintContext& ctx);
};

}  // namespace vlog_linter::waiver
