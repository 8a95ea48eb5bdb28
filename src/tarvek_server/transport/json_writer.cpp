#include "tarvek_server/transport/json_writer.h"

#include <array>
#include <charconv>
#include <cstring>

#include "tarvek_server/transport/json_text.h"

namespace tarvek_server::json {

namespace {

// Bytes that go out inside a string as they stand: printable ASCII but the
// quote and the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int b = 0x20; b < 0x80; ++b) plain[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
  return plain;
}();

bool plain(std::string_view text) {
  for (const char c : text) {
    if (!kPlainBytes[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace

void Writer::grow(std::size_t bytes) { out_.resize(std::max(2 * out_.size(), used_ + bytes)); }

void Writer::string(std::string_view text) {
  if (!plain(text)) {
    // Escapes and the replacement of broken UTF-8 stay the library's, so
    // both ways of writing agree on every byte; names are nearly always plain.
    const std::string escaped = write_text(Json(std::string(text)));
    char* p = separate(room(escaped.size() + 1));
    std::memcpy(p, escaped.data(), escaped.size());
    used_ = static_cast<std::size_t>(p + escaped.size() - out_.data());
    return;
  }
  char* p = separate(room(text.size() + 3));
  *p++ = '"';
  std::memcpy(p, text.data(), text.size());
  p += text.size();
  *p++ = '"';
  used_ = static_cast<std::size_t>(p - out_.data());
}

void Writer::number(std::int64_t n) {
  constexpr std::size_t kDigits = 21;  // a sign and 20 digits
  char* p = separate(room(kDigits + 1));
  if (n >= 0 && n < 100'000'000) {
    // Lines, columns and kinds, most numbers of an answer: written last
    // digit first into a small buffer, faster than the general conversion.
    char buffer[8];
    char* start = buffer + sizeof buffer;
    auto v = static_cast<std::uint32_t>(n);
    do {
      *--start = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    const auto length = static_cast<std::size_t>(buffer + sizeof buffer - start);
    std::memcpy(p, start, length);
    p += length;
  } else {
    p = std::to_chars(p, p + kDigits, n).ptr;
  }
  used_ = static_cast<std::size_t>(p - out_.data());
}

Written Writer::finish() && {
  out_.resize(used_);
  return Written{std::move(out_)};
}

}  // namespace tarvek_server::json
