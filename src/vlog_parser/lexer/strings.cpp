#include "vlog_parser/lexer/strings.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace vlog_parser::strings {

namespace {

using token::TokenKind;

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Where the line comment at `i` ends: at its line end ("\n" or a lone "\r").
std::size_t line_comment_end(std::string_view text, std::size_t i) {
  while (i < text.size() && text[i] != '\n' &&
         !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
    ++i;
  }
  return i;
}

// Past the "..." that opens at `i`: its closing quote, or the text's end.
std::size_t quoted_end(std::string_view text, std::size_t i) {
  for (++i; i < text.size();) {
    if (text[i] == '\\') {
      i += 2;  // the escaped byte, whatever it is
    } else if (text[i++] == '"') {
      return i;
    }
  }
  return text.size();
}

// Past the `"...`" that opens at `i`: its closing `", or the text's end.
std::size_t stringified_end(std::string_view text, std::size_t i) {
  for (i += 2; i < text.size();) {
    if (text.compare(i, 4, "`\\`\"") == 0) {
      i += 4;  // an escaped quote of the expansion's string
    } else if (text.compare(i, 2, "`\"") == 0) {
      return i + 2;
    } else {
      ++i;
    }
  }
  return text.size();
}

// How a token's text is read for its strings.
enum class Reading : std::uint8_t {
  MacroUse,   // as the lexer reads a macro use's arguments
  Directive,  // escaped identifiers taken whole as well
  Define,     // and `"...`" a string too
};

// The strings of one token's text, starting at byte `from`, as offsets past `base`.
void scan(std::string_view text, std::size_t from, std::uint32_t base, Reading reading,
          std::vector<span::TextRange>& out) {
  auto push = [&](std::size_t start, std::size_t end) {
    out.push_back({base + static_cast<std::uint32_t>(start), base + static_cast<std::uint32_t>(end)});
  };
  for (std::size_t i = from; i < text.size();) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '/' && next == '*') {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else if (c == '/' && next == '/') {
      i = line_comment_end(text, i);
    } else if (c == '"') {
      const std::size_t end = quoted_end(text, i);
      push(i, end);
      i = end;
    } else if (c == '`' && next == '"' && reading == Reading::Define) {
      const std::size_t end = stringified_end(text, i);
      push(i, end);
      i = end;
    } else if (c == '\\' && reading != Reading::MacroUse && i + 1 < text.size() && !white(next)) {
      while (i < text.size() && !white(text[i])) ++i;  // an escaped identifier, quotes and all
    } else {
      ++i;
    }
  }
}

// Past the backticks and the word that begin a directive.
std::size_t word_end(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == '`') ++i;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) != 0 || text[i] == '_')) ++i;
  return i;
}

}  // namespace

std::vector<span::TextRange> string_literals(std::span<const token::Token> tokens) {
  std::vector<span::TextRange> out;
  for (const token::Token& t : tokens) {
    if (t.kind == TokenKind::StringLit) {
      out.push_back({t.start, t.end});
      continue;
    }
    // Only texts that are the source's own bytes at the token's offsets.
    if (t.text.size() != t.end - t.start || t.text.find('"') == std::string_view::npos) continue;
    if (t.kind == TokenKind::Directive) {
      const std::size_t word = word_end(t.text);
      const std::string_view name = t.text.substr(0, word);
      const bool define = name.ends_with("`define");
      scan(t.text, word, t.start, define ? Reading::Define : Reading::Directive, out);
    } else if (t.has_macro_args()) {
      scan(t.text, t.text.find('('), t.start, Reading::MacroUse, out);
    }
  }
  return out;
}

}  // namespace vlog_parser::strings
