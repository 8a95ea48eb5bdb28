#include "vlog_semantic/scan.h"

#include <algorithm>

#include "vlog_parser/lexer/identifier.h"

namespace vlog_semantic::scan {

namespace {

using vlog_parser::token::is_identifier_byte;

// The first byte of a name the scanner reads: that of a simple identifier, of
// a system name (`$`) or of an escaped identifier (a backslash).
bool is_word_start(char c) { return vlog_parser::token::is_identifier_start(c) || c == '$' || c == '\\'; }

// White space that ends an escaped identifier; a vertical tab does not.
bool ends_escaped(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

NameScanner::NameScanner(std::string_view text, std::size_t start, std::size_t end)
    : text_(text), end_(std::min(end, text.size())) {
  pos_ = std::min(start, end_);
}

std::optional<vlog_parser::span::TextRange> NameScanner::find(std::string_view name) {
  while (pos_ < end_) {
    const char c = text_[pos_];
    const char next = pos_ + 1 < end_ ? text_[pos_ + 1] : '\0';
    if (c == '"') {
      skip_string();
    } else if (c == '/' && next == '*') {
      skip_block_comment();
    } else if (c == '/' && next == '/') {
      if (!skip_line_comment()) return std::nullopt;
    } else if (c == '`') {
      ++pos_;
      skip_word();
    } else if (is_word_start(c)) {
      const std::size_t start = pos_;
      skip_word();
      if (text_.substr(start, pos_ - start) == name) {
        return vlog_parser::span::TextRange{static_cast<std::uint32_t>(start),
                                            static_cast<std::uint32_t>(pos_)};
      }
    } else {
      ++pos_;
    }
  }
  return std::nullopt;
}

// A plain word is read to its real end even past the scanning end, so that a
// window ending inside a word never yields a piece of that word.
void NameScanner::skip_word() {
  if (pos_ >= text_.size()) return;
  if (text_[pos_] == '\\') {
    while (pos_ < end_ && !ends_escaped(text_[pos_])) ++pos_;
    return;
  }
  while (pos_ < text_.size() && is_identifier_byte(text_[pos_])) ++pos_;
}

void NameScanner::skip_string() {
  ++pos_;
  while (pos_ < end_) {
    const char c = text_[pos_];
    if (c == '\\') {
      pos_ += 2;
    } else {
      ++pos_;
      if (c == '"') break;
    }
  }
  pos_ = std::min(pos_, end_);
}

void NameScanner::skip_block_comment() {
  const std::size_t close = text_.substr(0, end_).find("*/", pos_ + 2);
  pos_ = close == std::string_view::npos ? end_ : close + 2;
}

// A line comment ends where the lexer ends it: at a "\n" or a "\r" (a lone
// one, or that of a "\r\n").
bool NameScanner::skip_line_comment() {
  const std::size_t lf = text_.substr(0, end_).find_first_of("\r\n", pos_ + 2);
  if (lf == std::string_view::npos) {
    pos_ = end_;
    return false;
  }
  pos_ = lf;
  return true;
}

}  // namespace vlog_semantic::scan
