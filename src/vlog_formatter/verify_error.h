#pragma once

// Why a formatting result failed its proof of safety: the input or the
// output does not lex, the two differ in a token or comment, formatting
// the output again changes it, or a carriage return that tools read
// differently would become a line end, or a line end after one, or two
// tokens that a lone carriage return stands between would read as one, or
// the line after a macro that tools read differently would change.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/error.h"

namespace vlog_formatter::verify {

// The kind of a compared item: the lexer's token kinds, and comments.
enum class ItemKind : std::uint8_t {
  Ident = 0,
  SystemIdent = 1,
  Keyword = 2,
  Number = 3,
  StringLit = 4,
  Directive = 5,
  Attribute = 6,
  Symbol = 7,
  Comment = 255,
};

// One element of a compared stream; `text` is normalised (see lex_stream).
struct Item {
  std::string text;
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based byte column
  ItemKind kind = ItemKind::Symbol;

  // "{kind} {quoted text} at {line}:{column}"
  std::string display() const;
  friend bool operator==(const Item&, const Item&) = default;
};

enum class Side { Input, Output };

namespace error {
struct CannotReLex {
  vlog_parser::lexer::LexError error;
  Side side;
};
// Built by the caller whose second formatting pass could not parse the first output.
struct NoLongerParses {
  vlog_parser::Error error;
};
struct Diverges {
  std::optional<Item> input;
  std::optional<Item> output;  // at least one of the two is present
  std::uint32_t index = 0;
};
struct NotIdempotent {
  std::string from;
  std::string to;
  std::uint32_t line = 0;  // 1-based
};
// A lone "\r" ends the line comment or directive `item` of the input, with
// more of the text after it on its line, and the output no longer has it
// there. Editors and this lexer end the item at that "\r"; other tools
// read the rest of the line as part of it.
struct LoneCarriageReturn {
  Item item;
};
// Tools that end lines at "\n" alone would read the "//" comment or
// directive line `item` of `side` (its first line as editors count lines)
// otherwise in the output than in the input: a line end inside or after it
// changed kind, so the line takes in more or less of the text after it, or
// the blanks between a backslash and its line end changed, which decide for
// some of those tools whether a directive goes on.
struct ToolReading {
  Item item;
  Side side;
};
// Tools to which a lone "\r" is no character at all (tool_reading.h) would
// read the output's tokens and comments otherwise than the input's: at the
// first that differs, `input` and `output` (one may be missing where a text
// ends first), each at its line and column as editors count them. Or, with
// `unread`, the text of `side` does not lex as those tools read it.
struct ToolTokens {
  std::optional<Item> input;
  std::optional<Item> output;
  std::optional<vlog_parser::lexer::LexError> unread;
  Side side = Side::Input;
};
// `use` (in the input) invokes a macro whose definition tools read
// differently, one of them pasting a line comment that swallows the rest of
// the use's line: the output holds other text after it on that line (blanks
// aside) than the input, so what that tool reads is not the same.
struct Disputed {
  Item use;
};
}  // namespace error

struct VerificationError {
  std::variant<error::CannotReLex, error::NoLongerParses, error::Diverges, error::NotIdempotent,
               error::LoneCarriageReturn, error::ToolReading, error::ToolTokens, error::Disputed>
      kind;

  // The message shown to the user, beginning "verification failed: ".
  std::string display() const;
};

}  // namespace vlog_formatter::verify
