#pragma once

// The one reading of macro text: a file's text, or a definition's code or
// parameter, read in one pass as a compiler's preprocessor reads it. It
// yields the directives, the macro invocations, the string literals and the
// comments, in text order. Every question about which macros a text invokes,
// which directives it writes and where its definitions end asks it, so that
// one set of rules holds everywhere:
// - a string literal is text: a backtick inside one neither invokes nor
//   directs (`define MSG $display("`define X") defines nothing), while the
//   quotes a definition writes (`" and `\`") enclose invocations that count;
//   a `"...`" a definition writes is a string too, met before what it holds:
//   its comment openers and quotes are text, its invocations count;
// - where compilers read a text differently, the item is disputed: a
//   directive between the quotes a definition writes (one prints it as
//   text, another runs it), and a line comment in a definition that ends in
//   a backslash with more on the next line (one goes on with the definition
//   there, another ends it at the comment);
// - a comment is text;
// - a line ends at a line feed, a carriage return and line feed, or a
//   carriage return alone, and a backslash at its end (blanks after it
//   aside) continues a definition onto the next; a line comment ends the
//   definition at its line (disputed where a backslash ends it);
// - inside a definition, an invocation whose whole name is one of its
//   parameters (`define CALL(K) `K) invokes what the parameter takes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/defines.h"

namespace vlog_parser::macro_text {

// One macro invocation in a text: the name as written (without its
// backtick, pieces and ` `` ` joins included) and its pieces.
struct Invoked {
  std::string_view written;
  std::vector<std::string_view> pieces;  // one for a name that is not pasted
  std::size_t end = 0;                   // where the name ends in the text
  std::size_t start = 0;                 // where its backtick stands
  // Whether the whole name is a parameter of the definition read, which
  // invokes the macro the parameter's words name.
  bool parameter = false;

  bool pasted() const { return pieces.size() > 1; }
  // Whether the macro invoked is known only from the words the parameters
  // take: a pasted name, or a parameter standing for the whole name.
  bool built() const { return pasted() || parameter; }
};

// One thing the reading meets.
struct MacroItem {
  enum class Kind : std::uint8_t { Directive, Invocation, String, Comment };
  Kind kind = Kind::Directive;
  std::size_t start = 0;  // the backtick, the opening quote or the comment's first byte
  // Past the item: a directive's name (its word where it names none), an
  // invocation's name, a string's closing quote, a comment's end.
  std::size_t end = 0;
  // Whether it stands in the text of a `define directive, its continued
  // lines too (the directive itself does not).
  bool in_define = false;
  // Whether it stands between the quotes a definition writes.
  bool quoted = false;
  // Whether compilers read it differently, so that what it does (a
  // directive) or where its definition ends (a comment) cannot be told.
  bool disputed = false;
  // For a directive: its word (`define` reads "define"), the macro a
  // define, undef or condition names (empty where it names none or builds
  // the name by pasting), and where its first line ends.
  std::string_view word;
  std::string_view name;
  std::size_t line_end = 0;
  Invoked invoked;  // for an invocation
};

// Reads one text; the text (and the definition, when given) must outlive
// the reader. `definition` is the definition whose code or parameter the
// text is: its parameters' names, invoked whole, stand for what they take.
class MacroText {
 public:
  explicit MacroText(std::string_view text, const defines::Define* definition = nullptr)
      : text_(text), definition_(definition) {}

  // The next item, none past the text's end. Linear in the text over all
  // calls.
  std::optional<MacroItem> next();

 private:
  std::optional<MacroItem> directive(std::size_t at, std::string_view word);
  std::optional<MacroItem> invocation(std::size_t at);
  // Past a line end at `at`: whether a definition read goes on below it.
  void line_ended(std::size_t at);
  bool continued(std::size_t line_end) const;
  // Whether the line after the one ending at `line_end` holds more than
  // blanks.
  bool next_line_holds(std::size_t line_end) const;

  // Where the `"...`" that opens at `at` closes (its closing backtick), when
  // it does before the definition's text ends.
  std::optional<std::size_t> quoted_close(std::size_t at) const;
  bool in_quotes() const { return quoted_end_ != std::string_view::npos; }

  std::string_view text_;
  const defines::Define* definition_;
  std::size_t at_ = 0;
  bool in_define_ = false;
  std::size_t quoted_end_ = std::string_view::npos;  // the closing backtick of the `"...`" read in
};

// Calls `visit` with each macro invocation of `text` (a definition's code or
// parameter, the text of `definition` when given; or a file's text, or an
// invocation with its arguments), in text order, until it returns true;
// whether one did.
template <typename Visit>
bool each_invoked(std::string_view text, const Visit& visit, const defines::Define* definition = nullptr) {
  MacroText reading(text, definition);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->kind == MacroItem::Kind::Invocation && visit(item->invoked)) return true;
  }
  return false;
}

// The invocation at the start of `text` (from its backtick on): its name and
// its balanced argument list, if one follows (after line breaks and comments
// too, as arguments_at finds it); the rest of `text` is left out.
std::string_view invocation_extent(std::string_view text);

// The argument texts of the invocation whose name ends at `at` of `text`,
// split at the commas outside brackets and strings and trimmed; none when no
// argument list follows or it does not close. The list may follow after
// blanks, line breaks (continued ones too) and comments, as a compiler
// reads the arguments of a macro that takes them.
std::optional<std::vector<std::string_view>> arguments_at(std::string_view text, std::size_t at);

}  // namespace vlog_parser::macro_text
