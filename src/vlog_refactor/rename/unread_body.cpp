#include "vlog_refactor/rename/unread_body.h"

#include <fmt/format.h>

#include "vlog_refactor/check/unread_code.h"
#include "vlog_refactor/scope/unread_bodies.h"

namespace vlog_refactor::rename {

// A local name is read in its own file alone, as its occurrences are.
scope::Refusable<support::Unit> refuse_unread_body(scope::Scope& scope, const scope::Located& located,
                                                   std::span<const std::string_view> names) {
  const bool local = scope.is_local(located);
  for (const std::string_view name : names) {
    const std::string_view plain = vlog_semantic::model::plain_spelling(name);
    const std::vector<std::uint32_t> sources =
        local ? std::vector<std::uint32_t>{located.file} : scope.holding_word(plain);
    for (const std::uint32_t source : sources) {
      const vlog_parser::lexer::TokenList* tokens = scope.tokens(source);
      if (tokens == nullptr) continue;
      const std::vector<TextRange> bodies = scope::unread_bodies(*tokens);
      if (const std::optional<std::uint32_t> line =
              check::first_line_in(scope.text_of(source), bodies, plain)) {
        return support::fail(fmt::format(
            "`{}` is used at {}:{} inside a program, whose body tarvek does not read, so it cannot tell what "
            "the name means there; the rename was abandoned.",
            plain, scope::display(scope.path_of(source)), *line));
      }
      if (const std::optional<check::UnreadUse> use =
              check::directive_code_use(scope, std::span(&source, 1), plain))
        return support::fail(check::directive_code_refusal(scope, *use, plain, "the rename"));
    }
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename
