/*
 * Recognises URI schemes and turns "file" URIs into local paths. uri_to_path takes off the scheme,
 * then query and fragment, then the host, and decodes escapes last, so an escaped "%23" or "%3F"
 * ends up in the path as "#" or "?" and is not taken for a delimiter.
 */
#include "tarvek_server/uri.h"

namespace tarvek_server::uri {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_file_scheme(std::string_view text) {
  if (text.size() < 5 || text[4] != ':') return false;
  for (std::size_t i = 0; i < 4; ++i) {
    // Setting bit 0x20 lowers an ASCII letter, so "FILE:" matches too.
    if ((text[i] | 0x20) != "file"[i]) return false;
  }
  return true;
}

// Decodes %XX escapes; an escape that is not two hex digits stays as written.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "a%2" the index i + 2 is 3, the size, so the "%" is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        out.push_back(byte);
        // The loop's own increment steps over the third character of the escape.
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

std::optional<std::string> uri_to_path(std::string_view uri) {
  if (!starts_with_file_scheme(uri)) return std::nullopt;
  std::string_view rest = uri.substr(5);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  return percent_decode(rest);
}

}  // namespace tarvek_server::uri
