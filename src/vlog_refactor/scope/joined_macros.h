#pragma once

// Macro invocations read from a text, with names built by pasting. Inside a
// definition, `` `dv_``SEV_(...) `` invokes the macro whose name joins `dv_`
// with what the parameter `SEV_` stands for: `dv_fatal` for the default
// `SEV_=fatal`, `dv_error` where an invocation hands `error`. Such a name is
// an invocation of each defined macro its pieces can join into, and names
// nothing tarvek can read only where a piece may take a word it cannot bound.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"

namespace vlog_refactor::scope {

class Scope;

// One macro invocation in a text: the name as written (without its
// backtick, pieces and ` `` ` joins included) and its pieces.
struct Invoked {
  std::string_view written;
  std::vector<std::string_view> pieces;  // one for a name that is not pasted
  std::size_t end = 0;                   // where the name ends in the text

  bool pasted() const { return pieces.size() > 1; }
};

// Calls `visit` with each macro invocation of `text` (a definition's code or
// parameter, or an invocation with its arguments), in text order, until it
// returns true; whether one did. The joins of pieces (` `` `), the quotes
// (`" and `\`") and whatever a string literal holds invoke nothing; between
// the quotes a definition writes, invocations still count.
template <typename Visit>
bool each_invoked(std::string_view text, const Visit& visit);

// The invocation at the start of `text` (from its backtick on): its name and
// its balanced argument list, if one follows; the rest of `text` is left out.
std::string_view invocation_extent(std::string_view text);

// The argument texts of the invocation whose name ends at `at` of `text`,
// split at the commas outside brackets and strings and trimmed; none when no
// argument list follows or it does not close.
std::optional<std::vector<std::string_view>> arguments_at(std::string_view text, std::size_t at);

// The name of a definition's parameter (`SEV_` of `SEV_=fatal`), and its
// default, if it has one (trimmed; empty for `MSG_=`).
std::string_view parameter_name(std::string_view param);
std::optional<std::string_view> parameter_default(std::string_view param);

// The macros that pasted names may invoke, found from the words their pieces
// can take: a piece that a definition's parameter stands for takes the
// parameter's default and what every invocation of the macro hands it there,
// followed through the parameters of the macros that hand theirs on.
class JoinedMacros {
 public:
  // Reads the scope's definitions and invocations as they are asked for;
  // the scope must outlive this.
  explicit JoinedMacros(Scope& scope) : scope_(scope) {}

  // The names the pasted name `name`, written in the code of definition `d`
  // (null: in a text outside any definition, where each piece stands as
  // written), may join into, each once and sorted (empty where a parameter
  // it pastes is handed nothing anywhere); none when a piece may take a word
  // that cannot be bounded.
  std::optional<std::vector<std::string>> names(const vlog_parser::defines::Define* d, const Invoked& name);

 private:
  using Define = vlog_parser::defines::Define;
  // A parameter of a macro, by name and position.
  struct Param {
    std::string macro;
    std::size_t index = 0;
    friend bool operator==(const Param&, const Param&) = default;
  };
  struct ParamHash {
    std::size_t operator()(const Param& p) const {
      return std::hash<std::string>{}(p.macro) ^ (p.index * 31);
    }
  };
  // The words a parameter takes; none when they cannot be bounded.
  using Words = std::optional<std::unordered_set<std::string>>;

  void read();
  const Words& words(const Param& p);

  Scope& scope_;
  bool read_ = false;
  std::vector<const Define*> definitions_;  // every definition read, by the index, the build and outside
  std::unordered_map<std::string_view, std::vector<const Define*>> named_;
  // By macro: the definitions that invoke it.
  std::unordered_map<std::string_view, std::vector<const Define*>> invokers_;
  std::unordered_map<Param, Words, ParamHash> words_;
};

// The defined macros, by name, for the reading of what a macro may write:
// there a piece that a parameter stands for may take any word, which needs
// no invocation read and keeps every name it may join.
class DefinedNames {
 public:
  // Reads the scope's definitions on first use; the scope must outlive this.
  explicit DefinedNames(Scope& scope) : scope_(scope) {}

  // The defined names (views of the definitions') that the pasted `name`,
  // written in definition `d` (null: outside any, where every piece stands
  // as written), may join into; each once, sorted. Costs one pass over each
  // name of the pieces' prefix per literal piece, whatever the count of ways
  // to split it: with bench_joined_macros (shared machine under load), an
  // added port beside 16,000 names of 32 letters and a name of twelve
  // parameters' pieces, 24 to 44 ms cold.
  std::vector<std::string_view> matching(const vlog_parser::defines::Define* d, const Invoked& name);

 private:
  Scope& scope_;
  bool read_ = false;
  std::vector<std::string_view> names_;  // sorted, each once
};

// Calls `visit` with each macro name that the invocations of `text`, the
// code or a parameter of definition `d` (null: outside any), may invoke: a
// name as written, a pasted one as each defined name it may join into.
template <typename Visit>
void each_reached(DefinedNames& names, const vlog_parser::defines::Define* d, std::string_view text,
                  const Visit& visit) {
  each_invoked(text, [&](const Invoked& i) {
    if (!i.pasted()) {
      visit(i.written);
    } else {
      for (const std::string_view m : names.matching(d, i)) visit(m);
    }
    return false;
  });
}

// Implementation of the template above.

namespace detail {
// The invocation whose backtick is at `at` of `text`; none for a join or a
// quote.
std::optional<Invoked> invoked_at(std::string_view text, std::size_t at);
// The first backtick at or after `from` of `text` that may start an
// invocation: past joins, quotes and string literals; npos when none is left.
std::size_t next_backtick(std::string_view text, std::size_t from);
}  // namespace detail

template <typename Visit>
bool each_invoked(std::string_view text, const Visit& visit) {
  for (std::size_t at = detail::next_backtick(text, 0); at != std::string_view::npos;) {
    const std::optional<Invoked> invoked = detail::invoked_at(text, at);
    if (!invoked) {
      at = detail::next_backtick(text, at + 1);
      continue;
    }
    if (visit(*invoked)) return true;
    at = detail::next_backtick(text, invoked->end);
  }
  return false;
}

}  // namespace vlog_refactor::scope
