#pragma once

// The printer: one pass over a layout document with a stack of pending
// nodes, deciding each group's mode by a fits test that reads the node
// measures taken at construction and walks the rest of the stack in place.
// Widths and columns count characters; indentation is spaces only.

#include <cstdint>
#include <string>

#include "vlog_formatter/internal/doc.h"

namespace vlog_formatter::printer {

// True when the document holds a HardLine, BlankLine or Raw at any depth
// (a MultiLineText does not count).
inline bool contains_hard_line(const doc::Doc& d) { return d.hard; }

// The text of `root` for a line width and an indentation width: trailing
// spaces are removed before every line break and the text ends with exactly
// one newline (an empty document prints as "\n").
std::string print(const doc::Doc& root, std::uint32_t width, std::uint32_t indent_width);

}  // namespace vlog_formatter::printer
