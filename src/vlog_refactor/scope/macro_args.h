#pragma once

// Names written in the arguments of macro invocations. The lexer keeps an
// invocation with its argument list as one token; here its argument text is
// lexed on its own, and a name in it is resolved where the invocation stands,
// as the expansion would resolve it when the macro passes the argument
// through as whole tokens.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_refactor/edit.h"
#include "vlog_semantic/semantics.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {

class MacroIndex;

// The argument text of one macro invocation, lexed.
struct MacroArguments {
  std::string_view macro;  // the invoked macro's name, without its backtick
  std::uint32_t base = 0;  // where the argument text starts in the file
  vlog_parser::lexer::TokenList tokens;
  std::vector<std::uint32_t> argument;  // per token: which argument (0-based) it stands in
};

// The lexed arguments of the invocation token `use` (a slice of its file's
// text, which must outlive the result); none when it has no argument list or
// its arguments do not lex.
std::optional<MacroArguments> macro_arguments(const vlog_parser::token::Token& use);

// What a name written in an analysed file resolves to there: a
// symbol of that file, or definitions in the index; neither when it is open,
// as it is when it is left to a base of its class the file does not declare
// (`inherited` then holds where the chain of bases leaves the file).
struct Resolved {
  std::optional<vlog_semantic::model::SymbolId> local;
  std::vector<vlog_semantic::workspace::Def> defs;
  std::optional<vlog_semantic::model::resolution::Inherited> inherited;
  // The name is looked up above the class `inherited->from`, not in it: it
  // is written after `super.`.
  bool above = false;
};
// What `name`, written directly in the scope `scope`, resolves to.
Resolved resolve_in(const vlog_semantic::Semantics& semantics,
                    const vlog_semantic::workspace::WorkspaceIndex& index,
                    vlog_semantic::model::ScopeId scope, std::string_view name);

// What the name token `i` of `tokens` (a macro invocation's arguments,
// lexed) means where the invocation at `call` stands, as the expansion reads
// it: a bare name is looked up from there outward; after `this.` it is a
// member of the class around the invocation, after `super.` one of its
// bases', whatever the subroutine declares of that name; after `p::` what
// the class or package `p` holds. After any other selection (`h.`, `x[i].`)
// it is the member of a prefix whose type this does not read: neither.
Resolved resolve_argument(const vlog_semantic::Semantics& semantics,
                          const vlog_semantic::workspace::WorkspaceIndex& index,
                          std::span<const vlog_parser::token::Token> tokens, std::size_t i,
                          std::uint32_t call);

// Whether the name token `i` of `tokens` is written after a `.` or a `::`.
bool is_selected(std::span<const vlog_parser::token::Token> tokens, std::size_t i);

// The innermost scope of `semantics` whose range holds `offset`.
vlog_semantic::model::ScopeId scope_at(const vlog_semantic::Semantics& semantics, std::uint32_t offset);

// Whether every definition of `macro` that the index holds (there must be
// one) hands its parameter number `argument` through as whole tokens (never
// pasted with ``, never inside `"...`", and whole again in every macro it
// hands the parameter on to, however deep) and does not itself spell
// `name`, so that a name written in that argument is the name the expansion
// uses.
bool passes_through(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view macro,
                    std::uint32_t argument, std::string_view name);

// Whether a definition of `macro` that the index holds writes its parameter
// number `argument` right after a `.` (`t.u.x`), outside the quotes it
// writes: in its own code, or in an argument it hands a macro that does so,
// however deep (any macro, where it builds the name it invokes). A name
// handed there selects a member of the path before it, whatever it means
// where the invocation stands.
bool selects_argument(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view macro,
                      std::uint32_t argument);

// Whether invocations hand `name` to a place of their expansion where it
// selects a member of the path before it (`define H(x) t.u.x): as the
// first word of an argument they write (`H(en_i)), through a macro invoked
// there that may write it (`H(`PORT), `H(`ID(en_i))), as the default of an
// argument they leave empty (`define HD(x = en_i) t.u.x with `HD()), or
// through the code of the macro invoked, however deep (`define S `HD()).
// Each (macro, argument) pair is read once for all the invocations asked
// about, and each macro that may write the name once.
class PathHandings {
 public:
  // `writers`: the macros whose code, however deep, may write `name`, sorted
  // (macros_writing). `macros`, `name` and `writers` must outlive this.
  // Its macros are looked up in `macros` (the scope's).
  PathHandings(const MacroIndex& macros, std::string_view name, std::span<const std::string> writers);
  ~PathHandings();
  PathHandings(const PathHandings&) = delete;
  PathHandings& operator=(const PathHandings&) = delete;

  // Whether the invocation token `use` (a macro's name, with its argument
  // list if it has one), or an invocation its arguments hold, does so.
  bool hands(const vlog_parser::token::Token& use);
  // The same for an invocation as written (from its backtick on, through
  // its argument list, wherever that stands).
  bool hands(std::string_view invocation);

 private:
  class Reading;
  std::unique_ptr<Reading> reading_;
};

// How many times `passes_through`, `selects_argument` or a PathHandings has
// read the definitions of a macro for one of its arguments (or, for a
// PathHandings, for the paths its own code writes) since the process
// started: what a cost test counts (each pair is read once a call, or once
// a PathHandings, however the macros hand it round). Any thread.
std::uint64_t handings_read();

// How many macro definitions those readings have looked at to find a
// macro's by its name (a look-up in the index reads every file's) since the
// process started: what a cost test counts. Any thread.
std::uint64_t definitions_read();

// `text` without the backslash of an escaped identifier: the name it spells.
std::string_view plain_name(std::string_view text);

}  // namespace vlog_refactor::scope
