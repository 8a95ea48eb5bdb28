#pragma once

// Proof that a formatting result is safe to hand back: the input and the
// output lex to the same tokens and comments (up to white space, the
// re-indentation of multi-line comments, directives and macro uses, and
// "@(*)" written as "@*"), and formatting the output again changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/result.h"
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

// "identifier", "system identifier", ... "comment".
std::string_view kind_word(ItemKind kind);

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
std::string_view side_word(Side side);  // "input" / "output"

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
}  // namespace error

struct VerificationError {
  std::variant<error::CannotReLex, error::NoLongerParses, error::Diverges, error::NotIdempotent> kind;

  // The message shown to the user, beginning "verification failed: ".
  std::string display() const;
};

// Success, or CannotReLex / Diverges at the first difference of the two streams.
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_equivalence(std::string_view input,
                                                                                    std::string_view output);

// Success, or NotIdempotent at the first line that differs.
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_convergence(std::string_view first,
                                                                                    std::string_view second);

// The compared items of a text, or CannotReLex for `side`.
[[nodiscard]] support::Result<std::vector<Item>, VerificationError> lex_stream(std::string_view text,
                                                                               Side side);

// The item of one comment: its lines trimmed and joined by single newlines.
Item comment_item(std::string_view text, std::uint32_t line, std::uint32_t column);

// One entry per line plus one: entry i (i >= 1) is true when line i (0-based)
// begins inside a string literal; entry 0 is false; the last entry tells
// whether the text ends inside one.
std::vector<bool> line_starts_inside_string(std::string_view text);

}  // namespace vlog_formatter::verify
