#include "tarvek_server/transport/json_text.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// Builds the parsed value as the library's own reader does, but refuses to
// open an array or object kMaxNesting deep. The library's parser walks the
// text with an explicit stack and frees a value without recursion, so neither
// a refused text nor the part built before the refusal costs stack per level.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const std::string& /*text*/) { return put(value); }
  bool string(Json::string_t& value) { return put(std::move(value)); }
  bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) { return open(Json::value_t::object); }
  bool start_array(std::size_t /*size*/) { return open(Json::value_t::array); }
  bool key(Json::string_t& name) {
    member_ = &(*open_.back())[std::move(name)];  // a repeated key keeps the last value
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Json::exception& e) {
    error_ = e.what();
    return false;
  }

  // Why the parse stopped; valid once it has failed.
  std::string error() const {
    return too_deep_ ? fmt::format("the message nests arrays and objects deeper than {} levels", kMaxNesting)
                     : error_;
  }

 private:
  template <typename Value>
  bool put(Value&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      last_ = &root_;
    } else if (open_.back()->is_array()) {
      last_ = &open_.back()->emplace_back(std::forward<Value>(value));
    } else {
      *member_ = Json(std::forward<Value>(value));
      last_ = member_;
    }
    return true;
  }

  bool open(Json::value_t kind) {
    if (open_.size() >= kMaxNesting) {
      too_deep_ = true;
      return false;
    }
    put(kind);
    open_.push_back(last_);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  // The open arrays and objects, outermost first. Each is the last element of
  // the one before, which grows only after it is closed, so the pointers hold.
  std::vector<Json*> open_;
  Json* member_ = nullptr;  // the slot of the object member being read
  Json* last_ = nullptr;    // the value put last
  bool too_deep_ = false;
  std::string error_;
};

}  // namespace

support::Result<Json, std::string> parse_text(std::string text) {
  if (const std::size_t bad = support::first_invalid_utf8(text); bad != std::string_view::npos) {
    return support::fail(fmt::format("the message is not UTF-8 (byte {})", bad));
  }
  repair_lone_surrogates(text);
  try {
    Json value;
    BoundedBuilder builder(value);
    if (!Json::sax_parse(text, &builder)) return support::fail(builder.error());
    return value;
  } catch (const std::exception& e) {
    return support::fail(std::string(e.what()));
  }
}

std::string write_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarvek_server::json
