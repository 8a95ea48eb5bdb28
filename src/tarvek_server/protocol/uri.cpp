#include "tarvek_server/protocol/uri.h"

#include "support/unicode.h"

namespace tarvek_server::uri {

namespace {

constexpr std::string_view kFileScheme = "file://";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool copied_as_is(char c) {
  return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
}

// Decodes %XX escapes; an escape that is not two hex digits stays as written.
// A NUL byte would cut the path short at every system call, so it is refused.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At least two characters must follow the '%'. For "%41" at index 0, 2 < 3 holds and the byte
    // is 4 * 16 + 1 = 65, 'A'; a shorter tail is copied as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        out.push_back(byte);
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

bool has_scheme(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return true;
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

std::optional<std::string> path_to_uri(std::string_view path) {
  if (!support::is_valid_utf8(path)) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(kFileScheme);
  if (path.empty() || path[0] != '/') out.push_back('/');
  for (const char c : path) {
    if (copied_as_is(c)) {
      out.push_back(c);
    } else if (c == '\\') {
      out.push_back('/');
    } else {
      // Unsigned, because a plain char can be negative and would then index outside kHex; byte
      // 0xC3 becomes "%C3".
      const auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> uri_to_path(std::string_view uri) {
  if (!uri.starts_with(kFileScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kFileScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest.remove_prefix(slash);
  auto path = percent_decode(rest);
  // The check has to follow decoding, since a URI of plain ASCII can still carry escapes that
  // decode to invalid UTF-8.
  if (!path || !support::is_valid_utf8(*path)) return std::nullopt;
  if (path->size() >= 3 && is_alpha((*path)[1]) && (*path)[2] == ':') path->erase(0, 1);
  return path;
}

}  // namespace tarvek_server::uri
