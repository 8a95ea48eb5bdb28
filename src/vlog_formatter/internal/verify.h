#pragma once

// Proof that a formatting result is safe to hand back: the input and the
// output lex to the same tokens and comments (up to white space, the
// re-indentation of multi-line comments, directives and macro uses, and
// "@(*)" written as "@*"), and formatting the output again changes nothing.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/result.h"
#include "vlog_formatter/verify_error.h"
#include "vlog_parser/lexer/lexer.h"

namespace vlog_formatter::verify {

// "identifier", "system identifier", ... "comment".
std::string_view kind_word(ItemKind kind);
// "input" / "output"
std::string_view side_word(Side side);

// Success, or CannotReLex / Diverges at the first difference of the two streams.
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_equivalence(std::string_view input,
                                                                                    std::string_view output);

// The same proof on texts the caller has lexed already (and keeps for its own use).
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_equivalence(
    const vlog_parser::lexer::TokenList& input, const vlog_parser::lexer::TokenList& output);

// An end past every text: a stretch to it holds the rest of its text.
inline constexpr std::uint32_t kTextEnd = std::numeric_limits<std::uint32_t>::max();

// A stretch of a lexed text: the items that start at or after `start` and before `end`.
struct Within {
  const vlog_parser::lexer::TokenList* tokens = nullptr;
  std::uint32_t start = 0;
  std::uint32_t end = kTextEnd;
};

// Whether the items of the two stretches are equal, as `verify_equivalence`
// of the two slices would find them; nullopt when that cannot be told from
// the lists: a token or comment of either list crosses its stretch's ends,
// or a comment in a stretch trails a token before it (lexed alone, the
// slice would have no token for it to trail, nor join it to the next one).
std::optional<bool> same_within(const Within& input, const Within& output);

// Success, or LoneCarriageReturn at the first line comment or directive of
// `input` that a lone "\r" ends with more text after it on the same line
// (to tools that end lines at "\n" only), when the output does not end it
// so. Lexes only an input that has a lone "\r".
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_lone_crs(std::string_view input,
                                                                                 std::string_view output);

// The lone "\r"s that `verify_lone_crs` guards in `text`, whose tokens are
// `list`: each ends a line comment or directive with more text after it on
// the same line (to tools that end lines at "\n" only).
std::vector<std::uint32_t> ending_lone_crs(const vlog_parser::lexer::TokenList& list, std::string_view text);

// Success, or ToolReading at the first "//" comment or directive line that
// tools ending lines at "\n" alone read otherwise in `output` than in
// `input` (see tool_reading.h). Scans only where `tools_may_part` holds of either text.
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_tool_reading(std::string_view input,
                                                                                     std::string_view output);

// Success, or ToolTokens at the first token or comment that tools to which a
// lone "\r" is no character (tool_reading.h) read otherwise in `output` than
// in `input`, or where either text does not lex as they read it. Comments
// compare white space aside, as `tool_reading::first_difference` compares them.
// Lexes only where either text has a lone "\r".
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_tool_tokens(std::string_view input,
                                                                                    std::string_view output);

// Success, or Disputed at the first use in `input` of a macro whose
// definition tools read differently (disputed.h) after which the output's
// line holds other text than the input's, blanks aside, or whose use the
// output does not match; `elsewhere` names such macros defined in other
// files (format::Options::disputed_elsewhere). Reads the output only where
// the input has one.
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_disputed(
    std::string_view input, std::string_view output, std::span<const std::string> elsewhere = {});

// Whether two texts are equal once each run of white space between their
// words is one blank (`apart`), or white space aside.
bool same_spaced(std::string_view a, std::string_view b, bool apart);

// Success, or NotIdempotent at the first line that differs.
[[nodiscard]] support::Result<std::monostate, VerificationError> verify_convergence(std::string_view first,
                                                                                    std::string_view second);

// The compared items of a text, or CannotReLex for `side`.
[[nodiscard]] support::Result<std::vector<Item>, VerificationError> lex_stream(std::string_view text,
                                                                               Side side);

// The item of one comment: its lines trimmed and joined by single newlines.
Item comment_item(std::string_view text, std::uint32_t line, std::uint32_t column);

// One entry per line plus one: entry i (i >= 1) is true when line i (0-based)
// begins inside a string literal (a `"...`" a define writes too); entry 0 is
// false; the last entry tells whether the text ends inside one, which a
// string that does not close never does.
std::vector<bool> line_starts_inside_string(std::string_view text);

}  // namespace vlog_formatter::verify
