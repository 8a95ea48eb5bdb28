#include "vlog_refactor/ports/undecided_arm.h"

#include <fmt/format.h>

#include <algorithm>

#include "vlog_parser/lexer/defines.h"
#include "vlog_refactor/ports/insert.h"
#include "vlog_refactor/scope/defining_macros.h"
#include "vlog_refactor/scope/macro_index.h"

namespace vlog_refactor::ports {

namespace {

// Why what is defined below the token `t` is not told, where `t` is what
// tells so: a macro that may define or undefine any macro, or a definition
// compilers end at different lines. None for another token.
std::optional<std::string_view> rewrites(scope::Scope& scope, const vlog_parser::token::Token& t) {
  if (t.is_macro()) {
    const auto definitions = scope.macros().named(vlog_parser::defines::directive_word(t.text));
    if (std::any_of(definitions.begin(), definitions.end(),
                    [](const auto* d) { return !d->undef && scope::writes_disputed(*d); })) {
      return "a macro that writes a directive between the quotes it writes (`\"...`\"), which compilers "
             "differ on running";
    }
    return "a macro that may define or undefine any macro";
  }
  if (t.kind == vlog_parser::token::TokenKind::Directive &&
      vlog_parser::defines::directive_word(t.text) == "define")
    return "a definition whose line comment ends in a backslash, which compilers differ on continuing onto "
           "the next line";
  return std::nullopt;
}

}  // namespace

std::optional<UndecidedArm> undecided_arm(scope::Scope& scope, std::uint32_t source, std::uint32_t opened) {
  const vlog_parser::lexer::TokenList* tokens = scope.tokens(source);
  if (tokens == nullptr) return std::nullopt;
  const std::optional<std::size_t> k = scope::token_starting_at(*tokens, opened);
  if (!k) return std::nullopt;
  const vlog_parser::token::Token& t = (*tokens)[*k];
  return UndecidedArm{first_line(t.text),
                      fmt::format("{}:{}", scope::display(scope.sources()[source].path),
                                  tokens->line_index().line_col(opened).first),
                      rewrites(scope, t)};
}

}  // namespace vlog_refactor::ports
