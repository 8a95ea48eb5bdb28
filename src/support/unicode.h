#pragma once

// UTF-8 helpers shared by every library: decoding one character, and the
// Unicode White_Space set used wherever text is trimmed or split.
// Pure functions over the bytes they are given: no state, any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

// One decoded character: its code point and its length in bytes. A malformed
// or truncated sequence decodes as U+FFFD with a length of 1, so a scan that
// steps by `length` always makes progress and never reads past the text.
struct DecodedChar {
  char32_t code_point;
  std::uint32_t length;
};

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character starting at byte `offset` of `text`; requires offset < size.
DecodedChar decode_utf8(std::string_view text, std::size_t offset);

// Byte offset of the first malformed UTF-8 sequence of `text`, or npos.
std::size_t first_invalid_utf8(std::string_view text);
inline bool is_valid_utf8(std::string_view text) {
  return first_invalid_utf8(text) == std::string_view::npos;
}
// `text` with every malformed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// True for the characters of the Unicode White_Space property.
constexpr bool is_unicode_whitespace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return false;
  }
}

// The text without Unicode white space at its end / start / both ends.
std::string_view trim_end(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim(std::string_view text);

// Appends the UTF-8 encoding of `c` to `out` (any string-like with push_back).
template <typename Out>
void append_utf8(Out& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace support
