#pragma once

// Macros that paste tokens. `define CAT(a, b) a``b joins the pieces it is
// handed into one name, so `CAT(le, af) u_leaf(...) instantiates `leaf`
// where no text spells it: an invocation may write any name that its
// pieces join into, and the operations that could break such a name refuse
// there. The pasting may stand anywhere in what the invocation hands on:
// `ID(le``af) pastes in its argument though `ID does not, and in
// `CAT(`PFX, af) a piece comes from the macro `PFX.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/macro_invokers.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

class TokenPasting {
 public:
  // Reads the scope's definitions (its index's, the predefined ones and
  // those of the headers outside the project) on first use; the scope must
  // outlive this.
  explicit TokenPasting(Scope& scope) : scope_(scope), reading_(scope) {}

  // The names, without backticks, of the macros whose definitions paste
  // tokens or invoke one that does, however deep; each once, sorted.
  const std::vector<std::string>& macros();

  // The sources, ascending, that may hold an invocation that pastes: those
  // that spell one of macros(), and those whose text pastes (` `` `) itself,
  // as an argument may.
  std::vector<std::uint32_t> sources();

  // Whether the invocation at the start of `invocation` (from its backtick
  // on, with its argument list; the rest is not read) may write `name` by
  // pasting: it pastes (it invokes one of macros(), itself or in its
  // arguments, or its arguments paste), and `name` joins from two pieces or
  // more, each a word of its arguments or of the code of a definition that
  // it or a macro of its arguments reaches (less the definition's own
  // parameter names, which stand for the arguments).
  bool may_write(std::string_view invocation, std::string_view name);

  // Whether what the invocation pastes may stand after a `.` or `::` (a
  // member, a hierarchical path, a named connection): its arguments or the
  // code of a definition it reaches hold one. Such a name can name a
  // declaration from anywhere, not only where it is visible.
  bool may_select(std::string_view invocation);

 private:
  using Define = vlog_parser::defines::Define;

  void read();
  // Who invokes whom among the definitions, read once.
  void read_invokers();
  // The definitions under `macro`, of every kind the scope reads.
  std::vector<const Define*> definitions(std::string_view macro) const;
  // The macros whose definitions hand the invocation's pasting its pieces:
  // the one invoked and those its arguments invoke; none when it pastes
  // nothing. `args` is set to its argument text.
  std::vector<std::string_view> handing(std::string_view invocation, std::string_view& args);
  // Reads, for each part of `name`, the macros whose definitions spell it
  // or invoke one that does, however deep.
  void read_parts(std::string_view name);
  bool selects(std::string_view macro);
  // Whether any definition's code or parameter default may stand after a
  // selection: what a macro that may invoke any macro may reach.
  bool any_selects();

  // Calls `visit` with each macro the definition's code and parameters may
  // invoke, a pasted name as each defined name it may join into, and
  // `anything` for a pasted name that may invoke any macro.
  template <typename Visit, typename Anything>
  void each_reached_by(const Define& d, const Visit& visit, const Anything& anything);

  Scope& scope_;
  JoinedMacros reading_;
  bool read_ = false;
  bool invokers_read_ = false;
  // The predefined and outside definitions by name; the index's are looked
  // up in its own tables.
  std::unordered_map<std::string_view, std::vector<const Define*>> around_;
  std::vector<std::string> macros_;
  std::unordered_set<std::string> pasting_;  // macros_, to look up
  MacroInvokers invokers_{reading_};         // who invokes whom among the definitions
  std::optional<bool> any_selects_;
  // The predefined and outside definitions by the words their code spells.
  std::unordered_map<std::string_view, std::vector<const Define*>> around_words_;
  // For the name asked last: by part of it, the macros that reach a
  // definition spelling that part. One walk a part, however many
  // invocations are asked about: a chain of pasting macros invoked once a
  // link costs linear time (bench_macro_chain).
  std::string name_;
  std::unordered_map<std::string_view, std::unordered_set<std::string_view>> parts_;
  std::unordered_map<std::string, bool> selects_;
};

}  // namespace vlog_refactor::scope
