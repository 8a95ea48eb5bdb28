#include "vlog_refactor/check/unread_code.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/scope/unread_bodies.h"

namespace vlog_refactor::check {

std::optional<std::uint32_t> first_line_in(std::string_view text, std::span<const TextRange> ranges,
                                           std::string_view word) {
  for (const TextRange r : ranges) {
    const std::size_t at = scope::find_word(text.substr(0, r.end), word, r.start);
    if (at != std::string_view::npos)
      return vlog_parser::line_index::LineIndex(text).line_col(static_cast<std::uint32_t>(at)).first;
  }
  return std::nullopt;
}

std::optional<UnreadUse> directive_code_use(scope::Scope& scope, std::span<const std::uint32_t> sources,
                                            std::string_view word) {
  for (const std::uint32_t source : sources) {
    const vlog_parser::lexer::TokenList* tokens = scope.tokens(source);
    if (tokens == nullptr) continue;
    const std::vector<TextRange> code = scope::unread_directive_code(*tokens);
    if (code.empty()) continue;
    if (const std::optional<std::uint32_t> line = first_line_in(scope.text_of(source), code, word))
      return UnreadUse{source, *line};
  }
  return std::nullopt;
}

std::optional<UnreadUse> directive_code_use(scope::Scope& scope, std::string_view word) {
  const std::vector<std::uint32_t> sources = scope.holding_word(word);
  return directive_code_use(scope, sources, word);
}

std::optional<UnreadUse> directive_code_read_by(scope::Scope& scope, std::uint32_t source,
                                                std::string_view word) {
  std::vector<std::uint32_t> own = scope.pasted_into(source);
  own.insert(own.begin(), source);
  if (std::optional<UnreadUse> use = directive_code_use(scope, own, word)) return use;
  for (const std::uint32_t other : scope.holding_word(word)) {
    if (std::find(own.begin(), own.end(), other) != own.end()) continue;
    const vlog_parser::lexer::TokenList* tokens = scope.tokens(other);
    if (tokens == nullptr) continue;
    std::vector<TextRange> code = scope::unread_directive_code(*tokens);
    if (code.empty()) continue;
    const std::vector<TextRange> bodies = scope::design_element_bodies(*tokens);
    std::erase_if(code, [&](const TextRange& r) {
      return std::any_of(bodies.begin(), bodies.end(),
                         [&](const TextRange& b) { return b.start <= r.start && r.end <= b.end; });
    });
    if (const std::optional<std::uint32_t> line = first_line_in(scope.text_of(other), code, word))
      return UnreadUse{other, *line};
  }
  return std::nullopt;
}

std::string directive_code_refusal(const scope::Scope& scope, const UnreadUse& use, std::string_view word,
                                   std::string_view abandoned) {
  return fmt::format(
      "`{}` is used at {}:{} after a directive on its line, where tarvek cannot tell where the directive "
      "ends, "
      "so it does not read the code there; {} was abandoned.",
      word, scope::display(scope.path_of(use.source)), use.line, abandoned);
}

}  // namespace vlog_refactor::check
