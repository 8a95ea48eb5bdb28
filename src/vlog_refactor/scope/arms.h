#pragma once

// Which stretches of a text the design compiles: the arms of its `ifdef,
// `ifndef, `elsif and `else directives, decided by the project's own
// defines. A macro that nothing of the project defines (no `define in its
// sources or in the headers outside it it reads, no `+define+` of its file
// list) is undefined; one that the text defines earlier, in a compiled
// stretch, or that the file list defines, and that nothing undefines, is
// defined; anything else (a macro defined in another file, whose order in
// the compile tarvek does not know, or one a compiler defines for itself)
// is left undecided. A header tarvek cannot read may define anything: its
// include is a text the refactorings already refuse around.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_refactor::scope {

enum class Arm : std::uint8_t { Active, Inactive, Undecided };

// What the project's directives say of each macro name before a text is read.
class ProjectDefines {
 public:
  using Define = vlog_parser::defines::Define;

  // From every `define and `undef of the project's sources and of the
  // headers outside it, and the definitions its build makes first.
  ProjectDefines(std::span<const Define* const> sources, std::span<const Define> outside,
                 std::span<const Define> predefined);

  // Whether `name` is defined where a text that did not define it itself
  // tests it: none when tarvek cannot tell.
  std::optional<bool> defined(std::string_view name) const;
  // Whether anything of the project undefines `name`.
  bool undefined_somewhere(std::string_view name) const;

 private:
  std::unordered_set<std::string> defined_;    // by a `define anywhere, or the build
  std::unordered_set<std::string> undefined_;  // by an `undef anywhere
  std::unordered_set<std::string> built_;      // by the build
};

// The arm each offset of one text stands in.
class Arms {
 public:
  // Reads the conditional directives among `tokens`, the tokens of one text.
  Arms(std::span<const vlog_parser::token::Token> tokens, const ProjectDefines& defines);

  struct At {
    Arm arm = Arm::Active;
    // The directive that opened the innermost arm left undecided (or
    // inactive), for a message; none in a stretch outside every arm.
    std::optional<std::uint32_t> directive;
  };
  // The arm the byte at `offset` stands in.
  At at(std::uint32_t offset) const;

 private:
  struct Stretch {
    std::uint32_t from = 0;
    At at;
  };
  std::vector<Stretch> stretches_;  // by `from`, the first from 0
};

}  // namespace vlog_refactor::scope
