#include "vlog_refactor/check/missing_include.h"

#include <vector>

#include "vlog_refactor/scope/include_directive.h"

namespace vlog_refactor::check {

namespace {

// The first directive of one file naming a header tarvek did not find.
std::optional<Missing> first_in(scope::Scope& scope, Unread& unread, std::uint32_t file) {
  const vlog_parser::lexer::TokenList* tokens = scope.file_tokens(file);
  if (!tokens) return std::nullopt;
  std::optional<scope::Arms> arms;  // read at the first missing header
  for (const vlog_parser::token::Token& t : *tokens) {
    if (!scope::is_include(t) || !scope::included_file(t.text)) continue;
    std::optional<Missing> m = unread.missing_at(t);
    if (!m) continue;
    // The arms a file outside the project is compiled in are its includer's.
    if (file < scope.sources().size()) {
      if (!arms) arms.emplace(scope.arms(file, tokens->tokens()));
      if (arms->at(t.start).arm == scope::Arm::Inactive) continue;
    }
    m->source = file;
    m->line = tokens->line_index().line_col(t.start).first;
    return m;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Missing> missing_include(scope::Scope& scope, Unread& unread, std::uint32_t file) {
  if (file >= scope.sources().size() + scope.outside().size()) return std::nullopt;
  if (auto own = first_in(scope, unread, file)) return own;
  for (const std::uint32_t pasted : scope.pasted_into(file)) {
    if (auto found = first_in(scope, unread, pasted)) return found;
  }
  return std::nullopt;
}

}  // namespace vlog_refactor::check
