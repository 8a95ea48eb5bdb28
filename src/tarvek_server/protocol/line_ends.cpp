#include "tarvek_server/protocol/line_ends.h"

namespace tarvek_server::line_ends {

std::string_view style_of(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos || text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? std::string_view("\r\n") : std::string_view("\r");
}

std::string in_style(std::string inserted, std::string_view style) {
  if (style == "\n" || inserted.find('\n') == std::string::npos) return inserted;
  std::string out;
  out.reserve(inserted.size() + inserted.size() / 16);
  for (std::size_t i = 0; i < inserted.size(); ++i) {
    if (inserted[i] == '\n' && (i == 0 || inserted[i - 1] != '\r')) {
      out += style;
    } else {
      out += inserted[i];
    }
  }
  return out;
}

std::string unified(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

}  // namespace tarvek_server::line_ends
