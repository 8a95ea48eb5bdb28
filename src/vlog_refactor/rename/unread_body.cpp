#include "vlog_refactor/rename/unread_body.h"

#include <fmt/format.h>

#include "vlog_parser/lexer/line_index.h"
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
      const std::string_view text = scope.text_of(source);
      const auto first_in = [&](const std::vector<TextRange>& ranges) -> std::optional<std::uint32_t> {
        for (const TextRange r : ranges) {
          const std::size_t at = scope::find_word(text.substr(0, r.end), plain, r.start);
          if (at != std::string_view::npos)
            return vlog_parser::line_index::LineIndex(text).line_col(static_cast<std::uint32_t>(at)).first;
        }
        return std::nullopt;
      };
      if (const std::optional<std::uint32_t> line = first_in(scope::unread_bodies(*tokens))) {
        return support::fail(fmt::format(
            "`{}` is used at {}:{} inside a program, whose body tarvek does not read, so it cannot tell what "
            "the name means there; the rename was abandoned.",
            plain, scope::display(scope.path_of(source)), *line));
      }
      if (const std::optional<std::uint32_t> line = first_in(scope::unread_directive_code(*tokens))) {
        return support::fail(fmt::format(
            "`{}` is used at {}:{} after a directive on its line, where tarvek cannot tell where the "
            "directive ends, so it does not read the code there; the rename was abandoned.",
            plain, scope::display(scope.path_of(source)), *line));
      }
    }
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename
