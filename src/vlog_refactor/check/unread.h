#pragma once

// The macros and headers whose text tarvek cannot read. A folder opened
// alone often includes headers that live beside it (`prim_assert.sv`,
// `prim_flop_macros.sv`): their macros then have no definition tarvek
// holds, and what they paste may spell any name where they are invoked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_refactor/scope/arms.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// A text compiled before a macro invocation that may define or undefine
// the invoked macro there: a text tarvek did not find (a Missing), or the
// invocation of a macro whose code writes `define or `undef, which tarvek
// does not read as a definition of the macros it names.
struct Redefiner {
  std::uint32_t source = 0;
  std::uint32_t line = 0;  // 1-based
  std::string name;        // as Missing names it, or the writing macro
  std::string through;     // as Missing has it
  bool header = false;
  bool writer = false;  // the invocation of a macro tarvek reads, whose code writes directives

  friend bool operator==(const Redefiner&, const Redefiner&) = default;
};

// A text tarvek did not find, pasted where it stands, which may therefore
// spell any name there: the invocation of a macro whose definition (or that
// of a macro its definition or arguments invoke) is in no file tarvek holds,
// the include of a header that is none of them, or the invocation of a
// macro whose definition a text before it may change (`redefined_by`).
struct Missing {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;  // of the invocation or the include directive
  std::uint32_t line = 0;    // 1-based
  std::string name;          // the macro without a definition, or the header as the directive names it
  std::string through;       // the macro invoked there, when that is another that pastes `name`
  bool header = false;
  std::optional<Redefiner> redefined_by;

  friend bool operator==(const Missing&, const Missing&) = default;
};

class Unread {
 public:
  // Reads the scope's index and outside headers as they are asked for; the
  // scope must outlive this.
  explicit Unread(scope::Scope& scope) : scope_(scope), joined_(scope) {}

  // The macro without a definition that an invocation of `macro` (its name
  // without the backtick) pastes: itself, or one that a definition of it
  // invokes, however deep; none when every definition is found. A name a
  // definition joins by pasting (`dv_``SEV_) invokes each name its pieces
  // can join into (scope::JoinedMacros); one whose pieces cannot be bounded
  // is missing as written. A
  // definition is found among the scope's sources, the macros its build
  // defines before them and the headers outside the project; the language's
  // own macros and the compiler directives need none.
  std::optional<std::string> missing_macro(std::string_view macro);

  // The first macro without a definition that `text` (an invocation with
  // its arguments, or a definition's body) invokes, as missing_macro.
  std::optional<std::string> missing_in(std::string_view text);

  // Whether the header an include directive names (its final component
  // counts) is neither a source nor a header outside the project.
  bool missing_header(std::string_view header);

  // The text tarvek did not find that token `t` pastes, if any: a macro
  // invocation or an include directive. Its source and line are left to the
  // caller.
  std::optional<Missing> missing_at(const vlog_parser::token::Token& t);

  // What the project's directives say of each macro, for deciding which arms
  // of a text are compiled (scope::Scope::project_defines).
  const scope::ProjectDefines& defines();

 private:
  void read_outside();
  // The macros that the definitions of `macro` invoke, in order; none when
  // it has no definition.
  std::optional<std::vector<std::string>> invoked_by(std::string_view macro);

  // The names an invocation written in `text` (within the definition `d`,
  // if any) may invoke, appended to `out`; the directives are left out.
  void add_invoked(const vlog_parser::defines::Define* d, std::string_view text,
                   std::vector<std::string>& out);

  scope::Scope& scope_;
  scope::JoinedMacros joined_;
  // Per macro met: the missing one it pastes, if any.
  std::unordered_map<std::string, std::optional<std::string>> answers_;
  bool outside_read_ = false;
  std::unordered_set<std::string> files_;  // final components of the sources and outside headers
};

// Whether a backtick word needs no definition: a macro the language defines
// (`__FILE__`, `__LINE__`, the coverage constants) or a compiler directive.
bool needs_no_definition(std::string_view word);

}  // namespace vlog_refactor::check
