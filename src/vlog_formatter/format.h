#pragma once

// The formatter's entry points. A text is parsed strictly, its format-off
// regions collected, and the layout of the whole file (or of the items on
// selected lines) built and printed. `format_file` and `format_lines` add
// the checks every result passes before it may replace the user's text.
// Results own their texts; a run keeps no shared state, so any thread may
// format any file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "support/result.h"
#include "vlog_formatter/verify_error.h"
#include "vlog_parser/parser/error.h"

namespace vlog_formatter::format {

struct Options {
  std::uint32_t width = 0;   // the printer's line width, in characters
  std::uint32_t indent = 0;  // spaces per indentation level
  // The macros defined outside the text (a header it includes, a file
  // compiled before it) that tools read differently, or whose definitions
  // invoke such a macro, by name: their uses are laid out as those of such
  // a macro the text defines (internal/disputed.h). The caller's; they must
  // outlive the call.
  std::span<const std::string> disputed_elsewhere = {};
};

// A selection: first and last 1-based line, inclusive.
using LineRange = std::pair<std::uint32_t, std::uint32_t>;

// Why a text was not formatted: it does not parse strictly, or the result
// failed verification. Its text is that of the error it holds.
struct FormatError {
  std::variant<vlog_parser::Error, verify::VerificationError> kind;
  std::string display() const;
};

// The whole text laid out, with the line ends `format_file` writes, or the
// error of its strict parse.
[[nodiscard]] support::Result<std::string, vlog_parser::Error> format_once(std::string_view text,
                                                                           const Options& options);

// The whole-file pipeline: `format_once`, the proof that input and output
// lex alike, a second `format_once` of the output and the proof that it
// changed nothing. The first output, or the first failure. The output's
// line ends are those most of the text's lines end with ("\n" on a tie),
// but in a text with a lone "\r" each line end stays as written where the
// layout keeps its line break (one it adds is written so, or "\r\n" where
// a lone "\r" would join two tokens), unless no lone "\r" is left. Tools that end lines at "\n" alone
// read the same comment and directive lines in the output (tool_reading.h):
// a lone "\r" inside one stays a lone "\r", a "\n" that ends one stays a
// "\n" (or "\r\n", as written) among lone "\r"s, and a result they would
// read otherwise is refused; so is one in which tools to which a lone "\r"
// is no character read other tokens, and one that changes the blanks
// between a backslash and the line end of a directive line, where tools
// disagree on whether the directive goes on. Where the text uses a macro
// it defines so that tools read the definition differently (a line comment
// in it ending in a backslash: one tool pastes the comment, which swallows
// the rest of the use's line), or one the options name as defined so
// elsewhere, the item around the use is copied as written, and a result
// with other text after the use on its line is refused (internal/disputed.h). 20,000 lines of mixed modules
// take about 85 ms in a release build (bench_format).
[[nodiscard]] support::Result<std::string, FormatError> format_file(std::string_view text,
                                                                    const Options& options);

// The range pipeline: the text with the items on the 1-based line ranges
// `lines` (sorted and merged; lines as editors count them, a lone "\r"
// ending one too) laid out and everything else copied as written, with
// proofs as `format_file` has them; or the first failure. Which items are
// laid out is decided once, on the text; the check that a second run changes
// nothing follows the same decisions on the output. Every line of the text
// as editors count them stays one line of the output, and every line end
// stays as written where the layout keeps its line break: those of the
// lines it copies byte for byte, a lone "\r" inside a string or comment
// too. A line end it adds is written as most of the text's lines end, or
// "\r\n" where a lone "\r" would join two tokens; where a kept lone "\r"
// would stand between two tokens that tools to which it is no character
// would then read as other tokens, the answer is refused, naming them; so
// is one that changes the text after a use of a macro tools read
// differently on its line, as `format_file` refuses it.
[[nodiscard]] support::Result<std::string, FormatError> format_lines(std::string_view text,
                                                                     const Options& options,
                                                                     std::span<const LineRange> lines);

}  // namespace vlog_formatter::format
