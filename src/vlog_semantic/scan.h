#pragma once

// Finding a name as a whole word in raw source text, skipping string
// literals, comments and macro names. Used where the syntax tree keeps a name
// without its position.

#include <cstddef>
#include <optional>
#include <string_view>

#include "vlog_parser/lexer/span.h"

namespace vlog_semantic::scan {

class NameScanner {
 public:
  // Scans `text` from `start` up to `end`; both are clamped to the text.
  NameScanner(std::string_view text, std::size_t start, std::size_t end);

  // The next whole-word occurrence of `name` before the end; afterwards the
  // scanner stands just after it (or at the end when there is none), so
  // successive calls find successive occurrences.
  std::optional<vlog_parser::span::TextRange> find(std::string_view name);

  // Advances over the word at the current position: an escaped identifier up
  // to white space, else letters, digits, `_` and `$`.
  void skip_word();

  std::size_t pos() const { return pos_; }

 private:
  void skip_string();
  void skip_block_comment();
  bool skip_line_comment();  // false when the end comes before the line end

  std::string_view text_;
  std::size_t pos_;
  std::size_t end_;
};

}  // namespace vlog_semantic::scan
