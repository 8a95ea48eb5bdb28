#pragma once

// The printer: one pass over a layout document with a stack of pending
// nodes, deciding each group's mode by a fits test that reads the node
// measures taken at construction and walks the rest of the stack in place.
// Widths and columns count characters; indentation is spaces only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vlog_formatter/internal/doc.h"

namespace vlog_formatter::printer {

// True when the document holds a HardLine, BlankLine or Raw at any depth
// (a MultiLineText does not count).
inline bool contains_hard_line(const doc::Doc& d) { return d.hard; }

// The text of `root` for a line width and an indentation width: trailing
// spaces are removed before every line break and the text ends with exactly
// one newline (an empty document prints as "\n").
std::string print(const doc::Doc& root, std::uint32_t width, std::uint32_t indent_width);

// Prints documents one after another into one text. Each added document
// prints as it would within a Concat of them all, as long as the document
// added after it begins with a HardLine or BlankLine (a group's fits test
// looks no further than the end of what was added with it).
class Printer {
 public:
  Printer(std::uint32_t width, std::uint32_t indent_width);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Room for `bytes` of text, so that a long text is not copied as it grows.
  void reserve(std::size_t bytes);
  void add(const doc::Doc& d);
  // The text printed so far; a line break added next first drops the blanks at its end.
  std::string_view text() const;
  // The text, ended as `print` ends it.
  std::string finish() &&;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vlog_formatter::printer
