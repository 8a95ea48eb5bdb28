/*
 * Turns configuration text into a FileConfig, or into an error for the first line it cannot
 * accept. `parse` cuts the text at line feeds and gives each line to `parse_line`, which splits it
 * at `=` and passes key and value to `apply`. That picks the value parser for the key, and `store`
 * puts the result in its field. Between these helpers an error travels as an optional message,
 * nullopt meaning success, and `parse` adds the line number.
 */
#include "tarvek_core/config.h"

#include <fmt/format.h>

#include <limits>

#include "support/unicode.h"

namespace tarvek_core::config {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Bounds {
  std::size_t min, max;
};

// The value before the first `#` that stands outside double quotes.
std::string_view strip_comment(std::string_view value) {
  // Flipped at each double quote, so `"a#b" # note` yields `"a#b"`: the first `#` is met while the
  // flag is set, the second after it is cleared.
  bool quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"') quoted = !quoted;
    if (value[i] == '#' && !quoted) return support::trim_end(value.substr(0, i));
  }
  return value;
}

support::Result<std::size_t, std::string> parse_size(std::string_view key, std::string_view value,
                                                     Bounds bounds) {
  std::uint64_t n = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char ch : value) {
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    // The division tests for overflow before n * 10 + digit is computed: with n =
    // 1844674407370955161, a digit of 5 still fits in 64 bits and a 6 is refused.
    if (ch < '0' || ch > '9' || n > (kMax - digit) / 10) {
      return support::fail(fmt::format("`{}` expects an integer, found `{}`", key, value));
    }
    n = n * 10 + digit;
  }
  if (n < bounds.min || n > bounds.max) {
    return support::fail(
        fmt::format("`{}` must be between {} and {}, found {}", key, bounds.min, bounds.max, n));
  }
  return static_cast<std::size_t>(n);
}

// Stores `parsed` into `field` or hands back its error.
template <typename T, typename U>
std::optional<std::string> store(std::optional<T>& field, support::Result<U, std::string> parsed) {
  if (!parsed.ok()) return std::move(parsed).error();
  field = std::move(parsed).value();
  return std::nullopt;
}

// The last return stands for `filelist`, so `apply` must reject unknown keys before it calls this.
// A new key needs a branch here, in `known_key` and in `apply`.
bool already_set(const FileConfig& config, std::string_view key) {
  if (key == "line-length") return config.line_length.has_value();
  if (key == "indent") return config.indent.has_value();
  if (key == "exclude") return config.exclude.has_value();
  return config.filelist.has_value();
}

bool known_key(std::string_view key) {
  return key == "line-length" || key == "indent" || key == "exclude" || key == "filelist";
}

// Applies one `key = value` setting; the error message, if any.
std::optional<std::string> apply(FileConfig& config, std::string_view key, std::string_view value) {
  if (!known_key(key)) {
    return fmt::format("unknown key `{}` (known keys: line-length, indent, exclude, filelist)", key);
  }
  if (already_set(config, key)) return fmt::format("duplicate key `{}`", key);
  if (key == "line-length") return store(config.line_length, parse_size(key, value, {40, 400}));
  if (key == "indent") return store(config.indent, parse_size(key, value, {1, 8}));
  if (key == "exclude") return store(config.exclude, parse_array(value));
  return store(config.filelist, parse_string(value));
}

// Checks one line; the error message, if any.
std::optional<std::string> parse_line(FileConfig& config, std::string_view raw) {
  const std::string_view line = support::trim(raw);
  if (line.empty() || line.front() == '#') return std::nullopt;
  if (line.front() == '[') return std::string("tables (`[section]`) are unsupported in tarvek.toml");
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return fmt::format("expected `key = value`, found `{}`", line);
  const std::string_view key = support::trim(line.substr(0, eq));
  // Later `=` signs stay in the value. A value that is nothing but a comment becomes empty here
  // and is reported as missing below.
  const std::string_view value = strip_comment(support::trim(line.substr(eq + 1)));
  if (value.empty()) return fmt::format("`{}` has no value", key);
  return apply(config, key, value);
}

}  // namespace

support::Result<FileConfig, std::string> parse(std::string_view text) {
  // The byte order mark is not in the White_Space set, so trimming would leave it stuck to the
  // first key.
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  FileConfig config;
  std::size_t line_number = 0;
  std::size_t start = 0;
  // Text ending in a line feed gets one more, empty line, which `parse_line` accepts. On the last
  // line `end` is the size, so `start` moves past it and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line_number;
    // A carriage return before the line feed is white space and goes with the trim.
    if (auto error = parse_line(config, text.substr(start, end - start))) {
      return support::fail(fmt::format("{}: {}", line_number, *error));
    }
    start = end + 1;
  }
  return config;
}

support::Result<std::string, std::string> parse_string(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
    return support::fail(fmt::format("expected a quoted string, found `{}`", value));
  }
  const std::string_view inner = value.substr(1, value.size() - 2);
  if (inner.find_first_of("\"\\") != std::string_view::npos) {
    return support::fail(std::string("quotes and escapes inside strings are unsupported in tarvek.toml"));
  }
  return std::string(inner);
}

support::Result<std::vector<std::string>, std::string> parse_array(std::string_view value) {
  if (value.size() < 2 || value.front() != '[' || value.back() != ']') {
    return support::fail(
        std::string(R"(multi-line arrays are unsupported in tarvek.toml; write `[ "a", "b" ]`)"));
  }
  std::vector<std::string_view> pieces;
  const std::string_view inner = value.substr(1, value.size() - 2);
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = inner.find(',', start);
    // With no comma left the count is huge, and substr cuts it to the rest of the text.
    pieces.push_back(support::trim(inner.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // A trailing comma or an empty `[]` leaves an empty last piece, which is allowed; an empty piece
  // elsewhere, as in `[ "a",, "b" ]`, fails in `parse_string`.
  if (pieces.back().empty()) pieces.pop_back();
  std::vector<std::string> out;
  out.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    auto parsed = parse_string(piece);
    if (!parsed.ok()) return support::fail(std::move(parsed).error());
    out.push_back(std::move(parsed).value());
  }
  return out;
}

}  // namespace tarvek_core::config
