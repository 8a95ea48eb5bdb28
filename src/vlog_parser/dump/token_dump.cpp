/*
 * Renders a token list as text in one pass, writing each token between its leading and trailing
 * comments, so that comments show which token they are attached to.
 */
#include "vlog_parser/dump/token_dump.h"

#include <fmt/format.h>

#include "vlog_parser/lexer/escape.h"

namespace vlog_parser::token {

namespace {

std::string quoted(std::string_view text) { return escape::quoted(text, escape::Style::ControlBytesAndDel); }

void dump_comment(std::string& out, std::string_view role, const Comment& c) {
  out += fmt::format("  {} {}..{} {}:{}{} {}\n", role, c.start, c.end, c.line, c.column,
                     c.blank_before ? " blank" : "", quoted(c.text));
}

}  // namespace

std::string dump_tokens(const lexer::TokenList& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    for (const Comment& c : t.leading()) dump_comment(out, "leading", c);
    // Line and column are looked up through the list, so a token must be dumped with the list it
    // came from.
    const auto [line, column] = tokens.line_column(t);
    out += fmt::format("{} {}..{} {}:{}{} {}\n", kind_name(t.kind), t.start, t.end, line, column,
                       t.blank_before ? " blank" : "", quoted(t.text));
    if (const Comment* c = t.trailing()) dump_comment(out, "trailing", *c);
  }
  return out;
}

}  // namespace vlog_parser::token
