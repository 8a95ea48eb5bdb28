/*
 * Builds a quoted literal in one pass, trying the fixed escapes first, then the style's numeric
 * ones, and copying whatever is left from the source unchanged.
 */
#include "vlog_parser/lexer/escape.h"

#include <fmt/format.h>

#include <cstdint>

#include "support/unicode.h"

namespace vlog_parser::escape {

namespace {

// True for a character that `style` writes as a number.
bool numbered(char32_t c, Style style) {
  switch (style) {
    case Style::LineFeeds:
      return false;
    case Style::ControlBytes:
      return c < 0x20;
    case Style::ControlBytesAndDel:
      return c < 0x20 || c == 0x7f;
    case Style::ControlCharacters:
      return c < 0x20 || (c >= 0x7f && c <= 0x9f);
  }
  return false;
}

}  // namespace

std::string quoted(std::string_view text, Style style) {
  const bool decode = style == Style::ControlCharacters;
  const bool named = style != Style::LineFeeds;  // tab and carriage return by name
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    // Without decoding, each byte counts as one character, so bytes from 0x80 up match no escape
    // and multi-byte sequences pass through whole.
    const support::DecodedChar d =
        decode ? support::decode_utf8(text, i) : support::DecodedChar{static_cast<unsigned char>(text[i]), 1};
    const char32_t c = d.code_point;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (named && c == '\t') {
      out += "\\t";
    } else if (named && c == '\r') {
      // Must precede the numeric test, which would also match tab and carriage return, both being
      // below 0x20.
      out += "\\r";
    } else if (numbered(c, style)) {
      const auto n = static_cast<std::uint32_t>(c);
      out += decode ? fmt::format("\\u{{{:x}}}", n) : fmt::format("\\x{:02x}", n);
    } else {
      out.append(text.substr(i, d.length));
    }
    i += d.length;
  }
  out += '"';
  return out;
}

}  // namespace vlog_parser::escape
