#pragma once

// Quoting of texts for the canonical dumps and the parser's messages. Each
// dump keeps the escapes its golden texts were written with, so the caller
// names its style; every style escapes the quote, the backslash and the line
// feed, so that a quoted text never ends a dump's line early.
// Pure functions returning owned strings: no state, any thread.

#include <string>
#include <string_view>

namespace vlog_parser::escape {

enum class Style {
  // Only the quote, the backslash and the line feed; every other byte as it is.
  LineFeeds,
  // Also tab and carriage return by name, and other bytes below 0x20 as \xNN.
  ControlBytes,
  // As ControlBytes, and DEL as \x7f.
  ControlBytesAndDel,
  // Decoded as UTF-8: tab and carriage return by name, the other C0 controls,
  // DEL and the C1 controls as \u{N} (N in hex); malformed bytes as they are.
  ControlCharacters,
};

// `text` in double quotes, escaped as `style` says.
std::string quoted(std::string_view text, Style style);

}  // namespace vlog_parser::escape
