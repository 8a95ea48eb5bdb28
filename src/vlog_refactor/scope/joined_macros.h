#pragma once

// Macro invocations read from a text, with names built by pasting. Inside a
// definition, `` `dv_``SEV_(...) `` invokes the macro whose name joins `dv_`
// with what the parameter `SEV_` stands for: `dv_fatal` for the default
// `SEV_=fatal`, `dv_error` where an invocation hands `error`. Such a name is
// an invocation of each defined macro its pieces can join into, and names
// nothing tarvek can read only where a piece may take a word it cannot bound.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/arms.h"

namespace vlog_refactor::scope {

namespace macro_text = vlog_parser::macro_text;

class Scope;
class DefinedNames;

// The name of a definition's parameter (`SEV_` of `SEV_=fatal`), and its
// default, if it has one (trimmed; empty for `MSG_=`).
std::string_view parameter_name(std::string_view param);
std::optional<std::string_view> parameter_default(std::string_view param);

// Which macros an invocation may invoke, and with which words: the one
// reading every question about a pasted macro name asks. A piece that a
// definition's parameter stands for takes the parameter's default and what
// every invocation of the macro hands it there, followed through the
// parameters of the macros that hand theirs on. An invocation hands its
// arguments also after a line break or a comment, and a macro whose code
// ends in an invocation with no arguments (`define DC `down) hands that one
// the arguments written after its own invocation (`DC(info)).
class JoinedMacros {
 public:
  // Which invocations hand words: those the design compiles (an arm left
  // out hands none), or every one written, for the reading that decides the
  // arms in the first place.
  enum class Counted : std::uint8_t { Compiled, Every };

  // Reads the scope's definitions and invocations as they are asked for;
  // the scope must outlive this.
  explicit JoinedMacros(Scope& scope, Counted counted = Counted::Compiled);
  ~JoinedMacros();
  JoinedMacros(const JoinedMacros&) = delete;
  JoinedMacros& operator=(const JoinedMacros&) = delete;

  // The macro names the invocation `name`, written in the code of
  // definition `d` (null: in a text outside any definition, where each piece
  // stands as written), may invoke: the name as written when it is not
  // pasted, else the names its pieces may join into, each once and sorted
  // (empty where a parameter it pastes is handed nothing anywhere); none when
  // a piece may take a word that cannot be bounded: it may invoke any macro.
  std::optional<std::vector<std::string>> invoked(const vlog_parser::defines::Define* d,
                                                  const macro_text::Invoked& name);

  // The names the pasted name `name` may join into, as invoked() reads it.
  std::optional<std::vector<std::string>> names(const vlog_parser::defines::Define* d,
                                                const macro_text::Invoked& name);

  // The defined names (views of the definitions') that `name` may invoke
  // when each piece a parameter stands for may be any word: a bound of
  // invoked() that needs no invocation read.
  std::vector<std::string_view> any_word(const vlog_parser::defines::Define* d,
                                         const macro_text::Invoked& name);
  // any_word() within DefinedNames::kMostJoined: none past it, where the
  // name may as well invoke any macro. Valid while this lives.
  const std::vector<std::string_view>* bounded_any_word(const vlog_parser::defines::Define* d,
                                                        const macro_text::Invoked& name);

  // How many texts were read for their invocations: each once, however
  // many macros they hand words to.
  std::size_t texts_read() const { return texts_read_; }

 private:
  using Define = vlog_parser::defines::Define;
  // A parameter of a macro, by name and position. For a macro that takes
  // none, the arguments written after its invocation, which the macro its
  // code ends in takes.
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

  // An invocation of a text outside every definition, its name as written.
  struct Use {
    std::string_view name;
    std::size_t start = 0;  // its backtick
    std::size_t end = 0;    // past its name
  };

  void read();
  const Words& words(const Param& p);
  // The invocations of `text` outside every definition, by name (its
  // number: a source's index, past them an outside header's), read once.
  const std::vector<Use>& uses_in(std::string_view text, std::uint32_t number);
  // Whether the byte at `offset` of source `s` stands in an arm the design
  // leaves out.
  bool left_out(std::uint32_t s, std::size_t offset);

  Scope& scope_;
  Counted counted_;
  bool read_ = false;
  std::vector<const Define*> definitions_;  // every definition read, by the index, the build and outside
  std::unordered_map<std::string_view, std::vector<const Define*>> named_;
  // By macro: the definitions that invoke it.
  std::unordered_map<std::string_view, std::vector<const Define*>> invokers_;
  std::unordered_map<Param, Words, ParamHash> words_;
  std::unordered_map<std::uint32_t, std::optional<Arms>> arms_;  // by source, as asked for
  std::unordered_map<std::uint32_t, std::vector<Use>> uses_;     // by text number, as asked for
  std::size_t texts_read_ = 0;
  std::unique_ptr<DefinedNames> defined_;  // made on first use
};

// The defined macros, by name, for the reading of what a macro may write:
// there a piece that a parameter stands for may take any word, which needs
// no invocation read and keeps every name it may join.
class DefinedNames {
 public:
  // Reads the scope's definitions on first use; the scope must outlive this.
  explicit DefinedNames(Scope& scope) : scope_(&scope) {}
  // The names defined, as views that must outlive this: for a reader that
  // holds definitions without a scope.
  explicit DefinedNames(std::vector<std::string_view> names);

  // The defined names (views of the definitions') that the pasted `name`,
  // written in definition `d` (null: outside any, where every piece stands
  // as written), may join into; each once, sorted. Costs one pass over each
  // name of the pieces' prefix per literal piece, whatever the count of ways
  // to split it: with bench_joined_macros (shared machine under load), an
  // added port beside 16,000 names of 32 letters and a name of twelve
  // parameters' pieces, 24 to 44 ms cold.
  std::vector<std::string_view> matching(const vlog_parser::defines::Define* d,
                                         const macro_text::Invoked& name);

  // Past this many names a pasted name may join into, it may as well invoke
  // any macro: generated headers hold thousands of macros that each may
  // join into the same thousands of names, which kept one by one cost
  // quadratic time and memory.
  static constexpr std::size_t kMostJoined = 1024;

  // matching() within kMostJoined: none past it. Each pattern of literal
  // pieces is matched once, however many definitions write it; the answer
  // stays valid while this lives.
  const std::vector<std::string_view>* bounded(const vlog_parser::defines::Define* d,
                                               const macro_text::Invoked& name);

 private:
  void read();
  // The names the pattern of literal runs joins into, the first `most` + 1
  // at most.
  std::vector<std::string_view> joining(const std::vector<std::string>& runs, std::size_t most);

  Scope* scope_ = nullptr;  // null where the names were handed in
  bool read_ = false;
  std::vector<std::string_view> names_;  // sorted, each once
  // bounded()'s answers, by pattern: its literal runs, each ended by a
  // backtick, which no run holds.
  std::unordered_map<std::string, std::optional<std::vector<std::string_view>>> bounded_;
};

// Calls `visit` with each macro name that the invocations of `text`, the
// code or a parameter of definition `d` (null: outside any), may invoke: a
// name as written, a pasted one or a parameter standing for the whole name
// as each defined name it may join into whatever words its parameters take
// (JoinedMacros::any_word).
template <typename Visit>
void each_reached(JoinedMacros& reading, const vlog_parser::defines::Define* d, std::string_view text,
                  const Visit& visit) {
  macro_text::each_invoked(
      text,
      [&](const macro_text::Invoked& i) {
        if (!i.built()) {
          visit(i.written);
        } else {
          for (const std::string_view m : reading.any_word(d, i)) visit(m);
        }
        return false;
      },
      d);
}

// As above, but a name that may join into more defined names than
// DefinedNames::kMostJoined calls `anything` instead: it may invoke any
// macro.
template <typename Visit, typename Anything>
void each_reached(JoinedMacros& reading, const vlog_parser::defines::Define* d, std::string_view text,
                  const Visit& visit, const Anything& anything) {
  macro_text::each_invoked(
      text,
      [&](const macro_text::Invoked& i) {
        if (!i.built()) {
          visit(i.written);
        } else if (const std::vector<std::string_view>* joined = reading.bounded_any_word(d, i)) {
          for (const std::string_view m : *joined) visit(m);
        } else {
          anything();
        }
        return false;
      },
      d);
}

}  // namespace vlog_refactor::scope
