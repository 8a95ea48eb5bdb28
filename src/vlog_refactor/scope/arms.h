#pragma once

// Which stretches of a text the design compiles: the arms of its `ifdef,
// `ifndef, `elsif and `else directives, decided by the project's own
// defines. Every feature that asks whether a place is compiled asks here.
//
// A macro is defined where a text tests it when the text itself defines it
// above, in a compiled stretch, with no `undef after it and no include in
// between that something may undefine it through; it is undefined when the
// text undefines it so, or when nothing defines it: no `define in a stretch
// of the project's sources, or of the headers outside it that they include,
// that the reading does not find left out, no `+define+ of its file list (or
// `-D`), and no option of the list that tarvek skips may define macros. A
// macro the file list defines and nothing undefines is defined everywhere.
// Anything else (a macro defined in another file, whose order in the compile
// tarvek does not know, or one a compiler defines for itself) is left
// undecided. A header tarvek cannot read may define anything: its include is
// a text the refactorings already refuse around. Invoking a macro whose code
// holds `define or `undef writes those directives where it is invoked; one
// whose directives tarvek cannot name may define or undefine any macro.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_refactor::scope {

enum class Arm : std::uint8_t { Active, Inactive, Undecided };

// A directive that opens, turns or closes an arm, or that changes what is
// defined below it, as the arms read it.
struct Directive {
  enum class Kind : std::uint8_t {
    Ifdef,
    Ifndef,
    Elsif,
    Else,
    Endif,
    Define,
    Undef,
    Include,
    Undefineall,
    // The invocation of a macro that may define or undefine any macro, or
    // a definition compilers end at different lines, so that what is
    // defined below it differs between them.
    Rewrites,
    // A condition whose line holds more than the reading follows (text
    // after its macro's name): nothing after it is decided.
    Unfollowed,
  };
  Kind kind = Kind::Unfollowed;
  std::uint32_t start = 0;  // of the directive's token
  std::uint32_t end = 0;
  std::string name;  // the macro a condition, define or undef names
  // For a define, what it defines the macro as (definition_key); 0 where
  // that is not told (a define a macro's invocation writes).
  std::uint64_t definition = 0;

  // Whether it changes what is defined below it.
  bool writes() const {
    return kind == Kind::Define || kind == Kind::Undef || kind == Kind::Undefineall || kind == Kind::Rewrites;
  }

  friend bool operator==(const Directive&, const Directive&) = default;
};
using Directives = std::vector<Directive>;

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// What invoking a macro whose code holds `define or `undef does to the
// defines: the directives it writes, in order (their offsets unused), or,
// when tarvek cannot name them, anything.
struct Writes {
  bool anything = false;
  Directives directives;

  friend bool operator==(const Writes&, const Writes&) = default;
};
// Such macros by name.
using Writers = std::unordered_map<std::string, Writes, NameHash, std::equal_to<>>;

// What a definition defines its macro as: equal for two definitions of
// equal parameters and code, which expand alike; never 0.
std::uint64_t definition_key(const vlog_parser::defines::Define& d);

// Which definition of a macro is in force at a point: told or not, and when
// told, the definition_key of the `define in force, 0 where the macro is
// undefined there.
struct InForce {
  bool told = false;
  std::uint64_t definition = 0;
};

// The directives among `tokens`, the tokens of one text, in order; an
// invocation of one of `writers` stands for what it writes, at its token.
Directives directives_of(std::span<const vlog_parser::token::Token> tokens, const Writers* writers = nullptr);

// What the project's directives say of each macro name before a text is read.
class ProjectDefines {
 public:
  using Define = vlog_parser::defines::Define;

  // From the directives of each text of the project that defines or
  // undefines a macro (its sources and the headers outside it), of which
  // only those in a stretch left out of the compile do not count, the
  // definitions its build makes first, and whether its build may define
  // macros besides (an option of its file list that tarvek skips). The
  // texts are read until what counts no longer grows. `writers` are the
  // macros whose invocations the texts' directives stand for.
  ProjectDefines(std::span<const Directives* const> texts, std::span<const Define> predefined,
                 bool more_predefined = false, Writers writers = {});

  // Whether `name` is defined where a text that did not define or undefine
  // it itself tests it: none when tarvek cannot tell.
  std::optional<bool> defined(std::string_view name) const;
  // Whether a `define that counts defines `name` anywhere.
  bool defined_somewhere(std::string_view name) const;
  // Whether an `undef (or `undefineall) that counts may undefine `name`.
  bool undefined_somewhere(std::string_view name) const;
  // Whether nothing but a `define of the project's texts may define `name`:
  // not its build, nor a compiler, nor a macro that may define any.
  bool defined_by_texts_only(std::string_view name) const;
  // The macros whose invocations write defines, as given.
  const Writers& writers() const { return writers_; }

 private:
  using Names = std::unordered_set<std::string, NameHash, std::equal_to<>>;

  // Counts the defines and undefs of `texts` with each arm decided by the
  // sets counted so far alone, not by a define or undef above it in its own
  // text: at least what the whole reading counts, in time linear in the
  // directives, as an arm opens at most once.
  void count_coarsely(std::span<const Directives* const> texts);
  // Whether the whole reading of every text over the sets counts them alike.
  bool counts_alike(std::span<const Directives* const> texts) const;
  // Counts by reading the texts whole until what counts no longer grows.
  void count_by_reading(std::span<const Directives* const> texts);

  Names defined_;              // by a `define that counts
  Names undefined_;            // by an `undef that counts
  Names built_;                // by the build
  bool undefine_all_ = false;  // an `undefineall counts
  bool define_any_ = false;    // an invocation that may define any macro counts
  bool more_predefined_ = false;
  Writers writers_;
};

// What the texts of one unit (a file list's files, read in its order) leave
// defined (true) or undefined (false) for the texts compiled after them, by
// a directive no arm decided otherwise, with no include after it that may
// change it: nothing past an arm a text leaves open or past a directive the
// reading does not follow. Kept as what each text changes, so that it costs
// time and memory linear in the directives read, however many macros the
// unit carries past each text.
class Carried {
 public:
  // Reads the next text of the unit, from what those before it left:
  // `directives`, none for a text the reading has nothing to read in. What
  // the headers it pastes hold stands in place of its includes: past an
  // include left standing, what something else may define or undefine is
  // no longer told.
  void read(const Directives* directives, const ProjectDefines& defines);
  // The number of texts read.
  std::uint32_t size() const { return static_cast<std::uint32_t>(texts_.size() - 1); }
  // What the texts read before the `k`th (k at most size()) left `name` as:
  // none when they did not tell. A macro only texts define that none of
  // them wrote is undefined there, where each was read whole and every
  // include among them followed.
  std::optional<bool> before(std::uint32_t k, std::string_view name) const;
  // Which definition of `name` those texts left in force: told only where
  // the last of them to define or undefine it did so in a compiled stretch
  // and no include any of them left unread came after.
  InForce in_force_before(std::uint32_t k, std::string_view name) const;
  // Whether those texts may have left any macro so.
  bool carries(std::uint32_t k) const;

 private:
  // What one text left a macro as: none for a macro whose state it no
  // longer tells.
  struct Change {
    std::uint32_t text = 0;
    std::optional<bool> defined;
    bool changeable = false;       // whether something else may change that state
    std::uint64_t definition = 0;  // the define that left it defined, 0 where untold
  };
  // Per text read, and for the next one: how the changes of those before it reach it.
  struct Text {
    std::uint32_t from = 0;        // the first text whose changes reach it
    std::uint32_t forgetting = 0;  // texts before it that forget what they were handed when changeable
    std::uint32_t changing = 0;    // texts before it that changed a state
  };
  std::unordered_map<std::string, std::vector<Change>, NameHash, std::equal_to<>> changes_;
  std::vector<Text> texts_ = {Text{}};
  const ProjectDefines* defines_ = nullptr;  // the texts' defines, the same for every read
};

class ArmsReading;

// The arm each offset of one text stands in.
class Arms {
 public:
  // Reads the directives of one text; `tokens` are all its tokens. `unit`,
  // when given, holds what the texts compiled before it in its unit left:
  // the text is its `k`th.
  Arms(std::span<const vlog_parser::token::Token> tokens, const ProjectDefines& defines,
       const Carried* unit = nullptr, std::uint32_t k = 0);
  Arms(std::span<const Directive> directives, const ProjectDefines& defines, const Carried* unit = nullptr,
       std::uint32_t k = 0);
  // What a reading that knows more than the unit tells of a macro before
  // the text: none where it does not tell.
  using Before = std::function<std::optional<bool>(std::string_view)>;
  // Reads `directives` with `before` telling what stands before them.
  Arms(std::span<const Directive> directives, const ProjectDefines& defines, const Before& before);
  // Reads `directives` on from where `above` stands, with `before` as that
  // reading was given: as the directives `above` read followed by these
  // would read, those at offset 0.
  Arms(ArmsReading above, std::span<const Directive> directives, const ProjectDefines& defines,
       const Before& before);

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

// How far a reading of directives has come: the arms it stands in and what
// it made of each macro it met. Directives read on from it read as they
// would after those it read, so the arms of many headers pasted into one
// text read that text once, not once up to each include. It views the names
// of the directives it read, which must outlive it.
class ArmsReading {
 public:
  // Reads `directives` next, with `before` telling what stands before the
  // first directive it read (the same for every call).
  void read(std::span<const Directive> directives, const ProjectDefines& defines, const Arms::Before& before);

  // One `ifdef ... `endif group being read.
  struct Group {
    Arms::At outer;             // the stretch the group stands in
    std::optional<bool> taken;  // whether an earlier arm was compiled
  };
  std::vector<Group> open;
  Arms::At current;
  bool lost = false;  // past a directive the reading does not follow: all is undecided
  // What a directive read above, in a compiled stretch, made of a macro:
  // whether it is defined (none where it no longer tells) and by which
  // define (Directive::definition, 0 where untold); only an include in
  // between lets another text change it.
  struct Held {
    std::optional<bool> defined;
    std::uint64_t definition = 0;
  };
  std::unordered_map<std::string_view, Held> here;
  bool forgets = false;  // past an include, what `before` tells is kept only where nothing else changes it

  // Which definition of `name` is in force where the reading stands: what
  // its directives read left, else, before the first of them, what
  // `before` tells (where no include the reading left unread came between).
  InForce in_force(std::string_view name, const std::function<InForce(std::string_view)>& before) const;
};

}  // namespace vlog_refactor::scope
