#pragma once

// The findings of a lint run and their automatic repairs. Findings own their
// texts; rule ids are static strings of the registry.
// Plain values: they may be kept and read from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/span.h"

namespace vlog_linter::violation {

using vlog_parser::span::TextRange;

// Whether a fix may be applied without asking. Only Safe fixes are applied.
enum class Applicability : std::uint8_t { Safe, Unsafe };

// Replaces `range` of the file's text by `text` (empty text deletes).
struct Edit {
  TextRange range;
  std::string text;

  friend bool operator==(const Edit&, const Edit&) = default;
};

// The edits of one fix never overlap and are listed by increasing position.
struct Fix {
  std::vector<Edit> edits;
  Applicability applicability = Applicability::Safe;

  friend bool operator==(const Fix&, const Fix&) = default;
};

// One finding. Waivers match it by the line of `range.start`.
struct Violation {
  std::string message;
  std::optional<Fix> fix;
  std::string_view rule;  // the producing rule's id (static)
  TextRange range;

  friend bool operator==(const Violation&, const Violation&) = default;
};

}  // namespace vlog_linter::violation
