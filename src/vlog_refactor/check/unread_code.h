#pragma once

// Code the parser does not read as the design's (a program's body, the code
// a directive's line holds past what tarvek can read of the directive): a
// name spelled there may mean anything, so every refactoring whose edit or
// reading concerns that name asks the same search before it edits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vlog_refactor/edit.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// A place where a name is spelled in such code: the source, and the 1-based
// line of the first spelling.
struct UnreadUse {
  std::uint32_t source = 0;
  std::uint32_t line = 0;
};

// The 1-based line where `text` first spells `word` as a whole word inside
// one of `ranges` (in text order), or none.
std::optional<std::uint32_t> first_line_in(std::string_view text, std::span<const TextRange> ranges,
                                           std::string_view word);

// The first of `sources` (in their order) whose code after a directive on
// its line, where tarvek cannot tell where the directive ends
// (scope::unread_directive_code), spells `word` as a whole word, with the
// line; none where no such code does.
std::optional<UnreadUse> directive_code_use(scope::Scope& scope, std::span<const std::uint32_t> sources,
                                            std::string_view word);

// The same over every source that may hold `word` as a whole word.
std::optional<UnreadUse> directive_code_use(scope::Scope& scope, std::string_view word);

// The same over what a module of `source` reads: `source` and the headers
// it pastes, whole, then in every other source that may hold `word` the
// code outside its modules, interfaces, programs, checkers and primitives
// (a package it may import, the compilation unit).
std::optional<UnreadUse> directive_code_read_by(scope::Scope& scope, std::uint32_t source,
                                                std::string_view word);

// The refusal for `use` of `word`: "`en_i` is used at leaf.sv:4 after a
// directive on its line, ...; {abandoned} was abandoned." (`abandoned`: "the
// rename", "removing port `en_i` from `leaf`").
std::string directive_code_refusal(const scope::Scope& scope, const UnreadUse& use, std::string_view word,
                                   std::string_view abandoned);

}  // namespace vlog_refactor::check
