#include "support/unicode.h"

#include <cstdint>
#include <cstring>

namespace support {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

DecodedChar decode_utf8(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {lead, 1};
  std::uint32_t length = 0;
  char32_t code = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return {kReplacementChar, 1};
  }
  if (text.size() - offset < length) return {kReplacementChar, 1};
  for (std::uint32_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[offset + i]);
    if (!is_continuation(b)) return {kReplacementChar, 1};
    code = (code << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {kReplacementChar, 1};
  }
  return {code, length};
}

namespace {

// A malformed sequence is the only way to decode U+FFFD with a length of 1.
bool malformed(const DecodedChar& c) { return c.length == 1 && c.code_point == kReplacementChar; }

}  // namespace

// Source texts are mostly ASCII, so eight bytes are checked at a time: every
// index rebuild validates the whole project (40 MB in 5,000 files).
std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint64_t word = 0;
    if (i + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const DecodedChar c = decode_utf8(text, i);
    if (malformed(c)) return i;
    i += c.length;
  }
  return std::string_view::npos;
}

std::string to_valid_utf8(std::string_view text) {
  std::size_t i = first_invalid_utf8(text);
  if (i == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, i));
  out.reserve(text.size() + 8);
  while (i < text.size()) {
    const DecodedChar c = decode_utf8(text, i);
    if (malformed(c)) {
      append_utf8(out, kReplacementChar);
    } else {
      out.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

namespace {

// Length of the white-space character that ends at `end`, or 0.
std::size_t whitespace_before(std::string_view text, std::size_t end) {
  // A character is at most four bytes; find its lead byte.
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if (!is_continuation(static_cast<unsigned char>(text[start]))) break;
  }
  if (start == end) return 0;
  const DecodedChar c = decode_utf8(text, start);
  if (start + c.length != end || !is_unicode_whitespace(c.code_point)) return 0;
  return c.length;
}

}  // namespace

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t n = whitespace_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(0, end);
}

std::string_view trim_start(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const DecodedChar c = decode_utf8(text, start);
    if (!is_unicode_whitespace(c.code_point)) break;
    start += c.length;
  }
  return text.substr(start);
}

std::string_view trim(std::string_view text) { return trim_start(trim_end(text)); }

}  // namespace support
