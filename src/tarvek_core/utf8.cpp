/*
 * Steps through a byte string one decoded character at a time, either stopping at the first
 * malformed byte or copying the text with such bytes replaced.
 */
#include "tarvek_core/utf8.h"

#include "support/unicode.h"

namespace tarvek_core::utf8 {

namespace {

// A malformed sequence is the only way to decode U+FFFD from a single byte.
bool malformed(const support::DecodedChar& c) {
  return c.length == 1 && c.code_point == support::kReplacementChar;
}

}  // namespace

bool is_valid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const support::DecodedChar c = support::decode_utf8(text, i);
    if (malformed(c)) return false;
    i += c.length;
  }
  return true;
}

std::string lossy(std::string_view text) {
  if (is_valid(text)) return std::string(text);
  std::string out;
  // A replacement takes three bytes where one stood, so the result can outgrow the input; the
  // extra room covers four of them.
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const support::DecodedChar c = support::decode_utf8(text, i);
    if (malformed(c)) {
      support::append_utf8(out, support::kReplacementChar);
    } else {
      out.append(text.substr(i, c.length));
    }
    // A malformed byte has length one, so two in a row give two replacements.
    i += c.length;
  }
  return out;
}

}  // namespace tarvek_core::utf8
