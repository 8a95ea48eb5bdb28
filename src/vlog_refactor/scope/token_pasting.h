#pragma once

// Macros that paste tokens. `define CAT(a, b) a``b joins the pieces it is
// handed into one name, so `CAT(le, af) u_leaf(...) instantiates `leaf`
// where no text spells it: an invocation may write any name that its
// pieces join into, and the operations that could break such a name refuse
// there.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

class TokenPasting {
 public:
  // Reads the scope's definitions (its index's, the predefined ones and
  // those of the headers outside the project) on first use; the scope must
  // outlive this.
  explicit TokenPasting(Scope& scope) : scope_(scope) {}

  // The names, without backticks, of the macros whose definitions paste
  // tokens or invoke one that does, however deep; each once, sorted.
  const std::vector<std::string>& macros();

  // Whether the invocation `text` (from its backtick on, with its argument
  // list) may write `name` by pasting: it invokes one of macros(), and
  // `name` joins from two pieces or more, each a word of its arguments or of
  // the code of a definition it reaches (less the definition's own
  // parameter names, which stand for the arguments).
  bool may_write(std::string_view invocation, std::string_view name);

  // Whether what the invocation `text` pastes may stand after a `.` or `::`
  // (a member, a hierarchical path, a named connection): its arguments or
  // the code of a definition its pasting macros reach hold one. Such a name
  // can name a declaration from anywhere, not only where it is visible.
  bool may_select(std::string_view invocation);

 private:
  using Define = vlog_parser::defines::Define;
  // What the definitions a macro reaches hold: their words (views of them),
  // and whether a `.` or `::` stands among them.
  struct Pieces {
    std::unordered_set<std::string_view> words;
    bool selects = false;
  };

  void read();
  // The definitions under `macro`, of every kind the scope reads.
  std::vector<const Define*> definitions(std::string_view macro) const;
  const Pieces& pieces(std::string_view macro);
  // The pieces of the pasting macros that the invocation `text` invokes,
  // itself or in its arguments.
  std::vector<const Pieces*> pasted_by(std::string_view invocation, std::string_view& args);

  Scope& scope_;
  bool read_ = false;
  // The predefined and outside definitions by name; the index's are looked
  // up in its own tables.
  std::unordered_map<std::string_view, std::vector<const Define*>> around_;
  std::vector<std::string> macros_;
  std::unordered_set<std::string> pasting_;  // macros_, to look up
  std::unordered_map<std::string, Pieces> pieces_;
};

}  // namespace vlog_refactor::scope
