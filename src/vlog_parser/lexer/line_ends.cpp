/*
 * Classifies and rewrites line ends, resting on one test: a "\r" is lone unless a "\n" comes right
 * after it. The functions keep no state, and a "\r\n" pair is one line end to them.
 */
#include "vlog_parser/lexer/line_ends.h"

#include <algorithm>

namespace vlog_parser::line_ends {

namespace {

bool lone_cr_at(std::string_view text, std::size_t i) {
  return text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
}

}  // namespace

bool has_lone_cr(std::string_view text) {
  for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
    if (lone_cr_at(text, i)) return true;
  }
  return false;
}

std::string_view dominant(std::string_view text) {
  // Most texts have no "\r": one count of each byte settles them.
  const auto crs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
  if (crs == 0) return "\n";
  const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::size_t crlfs = 0;
  for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
    if (!lone_cr_at(text, i)) ++crlfs;
  }
  // Each pair holds one of both bytes, so taking the pairs out leaves the lone ones: "a\r\nb\n"
  // has 2 line feeds and 1 pair, hence 1 lone line feed, and the tie gives "\n".
  const std::size_t lone_lfs = lfs - crlfs;
  const std::size_t lone_crs = crs - crlfs;
  if (lone_lfs >= crlfs && lone_lfs >= lone_crs) return "\n";
  return crlfs >= lone_crs ? std::string_view("\r\n") : std::string_view("\r");
}

std::vector<std::uint32_t> editor_line_starts(std::string_view text) {
  std::vector<std::uint32_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A pair adds one start, at its "\n": "a\r\nb\rc" gives 0, 3, 5.
    if (text[i] == '\n' || lone_cr_at(text, i)) starts.push_back(static_cast<std::uint32_t>(i + 1));
  }
  return starts;
}

std::string in_style(std::string text, std::string_view style) {
  if (style == "\n" || text.find('\n') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Looks back in the input, not in out, where a "\r" may come from style.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      out += style;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string with_lf(std::string_view text, bool lone_cr) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (lone_cr_at(text, i)) {
      // The "\r" of a pair reaches neither branch and is dropped; its "\n" is copied next round.
      out += lone_cr ? '\n' : '\r';
    }
  }
  return out;
}

}  // namespace vlog_parser::line_ends
