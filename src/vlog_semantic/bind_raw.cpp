// Binding of source text the parser keeps without a tree: concurrent and
// deferred assertions, sequences, properties, specify blocks, and the items
// and statements it could not read (a net with a drive strength, an operand
// after an attribute, an assignment inside an expression). Their identifiers
// are read with the lexer and kept as uses where they resolve.

#include <array>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_semantic/bind.h"

namespace vlog_semantic::bind {

namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

bool is_symbol(const Token& t, std::string_view text) {
  return t.kind == TokenKind::Symbol && t.text == text;
}

// Units that declare names of their own throughout, which a word-by-word
// reading would take for the scope's.
constexpr std::array<std::string_view, 12> kOwnNames{"covergroup", "constraint", "primitive", "table",
                                                     "class",      "function",   "task",      "program",
                                                     "interface",  "module",     "package",   "checker"};

bool declares_own_names(const Token& t) {
  for (std::string_view word : kOwnNames) {
    if (t.text == word) return true;
  }
  return false;
}

// The name and formal arguments of `sequence name(...)` or
// `property name(...)` starting at token `at`.
std::vector<std::string_view> declared_formals(std::span<const Token> tokens, std::size_t at) {
  std::vector<std::string_view> out;
  if (at + 1 >= tokens.size() || tokens[at + 1].kind != TokenKind::Ident) return out;
  out.push_back(tokens[at + 1].text);
  if (at + 2 >= tokens.size() || !is_symbol(tokens[at + 2], "(")) return out;
  int depth = 0;
  for (std::size_t i = at + 2; i < tokens.size(); ++i) {
    if (is_symbol(tokens[i], "(")) ++depth;
    if (is_symbol(tokens[i], ")") && --depth == 0) break;
    if (tokens[i].kind == TokenKind::Ident) out.push_back(tokens[i].text);
  }
  return out;
}

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

void Binder::bind_raw_text(const ast::RawText& raw, ScopeId scope) {
  const TextRange r = raw.range;
  if (r.start >= r.end || r.end > text_.size()) return;
  const auto lexed = vlog_parser::lexer::tokenize(text_.substr(r.start, r.end - r.start));
  if (!lexed) return;
  const std::span<const Token> tokens = lexed->tokens();
  std::size_t first = 0;  // after a leading label `name :`
  if (tokens.size() > 2 && tokens[0].kind == TokenKind::Ident && is_symbol(tokens[1], ":")) first = 2;
  if (first >= tokens.size() || declares_own_names(tokens[first])) return;
  std::vector<std::string_view> own;
  if (tokens[first].text == "sequence" || tokens[first].text == "property")
    own = declared_formals(tokens, first);
  // The use recorded for the identifier at token `last_at`, the prefix of a
  // member written directly after it.
  std::optional<std::uint32_t> last;
  std::size_t last_at = 0;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Ident || contains(own, t.text)) continue;
    const TextRange at{r.start + t.start, r.start + t.end};
    if (i > 0 && is_symbol(tokens[i - 1], ".")) {
      const bool member = last && i >= 2 && last_at == i - 2;
      last = member ? use_if_attributed(scope, t.text, at, target::Member{*last, false}) : std::nullopt;
      last_at = i;
      continue;
    }
    // Scoped names are left to the names before them.
    if (i > 0 && is_symbol(tokens[i - 1], "::")) continue;
    if (i + 1 < tokens.size() && is_symbol(tokens[i + 1], "::")) continue;
    last = use_if_attributed(scope, t.text, at, target::Plain{});
    last_at = i;
  }
}

}  // namespace vlog_semantic::bind
