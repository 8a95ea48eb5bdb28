#include "vlog_refactor/scope/unread_bodies.h"

#include <algorithm>
#include <span>

#include "vlog_parser/lexer/directive_end.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

// Programs do not nest, so each `program` runs to the next `endprogram`.
std::vector<TextRange> unread_bodies(const vlog_parser::lexer::TokenList& tokens) {
  std::vector<TextRange> out;
  bool open = false;
  std::uint32_t start = 0;  // of the open program
  std::uint32_t end = 0;
  for (const vlog_parser::token::Token& t : tokens) {
    end = t.end;
    if (!open && is_keyword(t, "program")) {
      open = true;
      start = t.start;
    }
    if (open && is_keyword(t, "endprogram")) {
      out.push_back({start, t.end});
      open = false;
    }
  }
  if (open) out.push_back({start, end});
  return out;
}

std::vector<TextRange> unread_directive_code(const vlog_parser::lexer::TokenList& tokens) {
  std::vector<TextRange> out;
  const auto word_part = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (const vlog_parser::token::Token& t : tokens) {
    if (t.kind != vlog_parser::token::TokenKind::Directive) continue;
    const std::string_view text = t.text;
    std::size_t w = 0;
    while (w < text.size() && text[w] == '`') ++w;
    const std::size_t word_start = w;
    while (w < text.size() && word_part(text[w])) ++w;
    const std::string_view word = text.substr(word_start, w - word_start);
    if (vlog_parser::lexer::takes_its_line(word)) continue;
    const std::uint32_t from =
        vlog_parser::lexer::directive_arguments_end(text, static_cast<std::uint32_t>(w), word)
            .value_or(static_cast<std::uint32_t>(w));
    if (text.find_first_not_of(" \t\r\n\f\\", from) == std::string_view::npos) continue;
    out.push_back({t.start + from, t.start + static_cast<std::uint32_t>(text.size())});
  }
  return out;
}

std::vector<TextRange> design_element_bodies(const vlog_parser::lexer::TokenList& tokens) {
  static constexpr std::string_view kOpen[] = {"module",  "macromodule", "interface",
                                               "program", "checker",     "primitive"};
  static constexpr std::string_view kClose[] = {"endmodule", "endinterface", "endprogram", "endchecker",
                                                "endprimitive"};
  const auto any = [](const vlog_parser::token::Token& t, std::span<const std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return is_keyword(t, w); });
  };
  std::vector<TextRange> out;
  std::uint32_t depth = 0;
  std::uint32_t start = 0;  // of the outermost open element
  std::uint32_t end = 0;
  const std::span<const vlog_parser::token::Token> all = tokens.tokens();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const vlog_parser::token::Token& t = all[k];
    end = t.end;
    // `interface class` is a class; an `extern module` declares no body.
    const bool opens = any(t, kOpen) && !(k + 1 < all.size() && is_keyword(all[k + 1], "class")) &&
                       !(k > 0 && is_keyword(all[k - 1], "extern"));
    if (opens && depth++ == 0) start = t.start;
    if (any(t, kClose) && depth > 0 && --depth == 0) out.push_back({start, t.end});
  }
  if (depth > 0) out.push_back({start, end});
  return out;
}

}  // namespace vlog_refactor::scope
