#include "tarvek_server/json_text.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "support/unicode.h"

namespace tarvek_server::json {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 unit of a "\uXXXX" escape at `at`, or none.
std::optional<char32_t> unit_at(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  char32_t unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return unit;
}

bool is_high(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Rewrites every unpaired surrogate escape as "\ufffd" (same length, in place).
// Outside strings a backslash is a syntax error anyway, so every backslash
// can be taken as the start of an escape.
void repair_lone_surrogates(std::string& text) {
  if (text.find("\\u") == std::string::npos) return;
  std::size_t i = 0;
  while (i + 1 < text.size()) {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    const auto unit = unit_at(text, i);
    if (!unit) {
      i += 2;  // any other escape, such as "\\" or "\""
      continue;
    }
    if (is_high(*unit)) {
      const auto next = unit_at(text, i + 6);
      if (next && is_low(*next)) {
        i += 12;
        continue;
      }
    }
    if (is_high(*unit) || is_low(*unit)) text.replace(i, 6, "\\ufffd");
    i += 6;
  }
}

}  // namespace

support::Result<Json, std::string> parse_text(std::string text) {
  if (const std::size_t bad = support::first_invalid_utf8(text); bad != std::string_view::npos) {
    return support::fail(fmt::format("the message is not UTF-8 (byte {})", bad));
  }
  repair_lone_surrogates(text);
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    return support::fail(std::string(e.what()));
  }
}

std::string write_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarvek_server::json
