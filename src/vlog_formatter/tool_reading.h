#pragma once

// Texts as compilers, linters and synthesis tools read them: they end a
// line at a line feed only, so a lone "\r" inside a "//" comment or a
// directive line leaves the rest of that line inside it, where editors and
// this system's lexer end it at the "\r". A line such as
// "// note\r// synopsys translate_off" is one comment to them; written with
// a line feed in place of the "\r", it would switch the synthesis tool off.
// verilator 5 and yosys go further: a lone "\r" is no character at all to
// them, not even a blank, so "logic\rw" reads as "logicw" and
// "`M\rendmodule" as the macro "`Mendmodule".
// Nothing here keeps state; any thread may call it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vlog_formatter::tool_reading {

// A stretch those tools read to a line feed: a "//" comment, or a compiler
// directive with its backslash-continued lines. [start, end), where `end` is
// the "\n" that ends it or the text's end; a directive that code follows on
// its line ends where its own syntax does, as the lexer ends it
// (vlog_parser/lexer/directive_end.h).
struct Stretch {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool directive = false;
};

// Every such stretch of `text` in text order. Strings, block comments and
// escaped identifiers are passed over as those tools pass over them.
std::vector<Stretch> stretches(std::string_view text);

// Whether `text` and `other` hold the same stretches, blanks (" ", "\t",
// "\r", "\f", "\v") aside, that is, whether those tools read the same
// comments and directive lines in both; nullopt when they do, else the index
// of the first stretch that differs (it may be missing from either text).
// The blanks between a backslash and the line end after it ("\n", or
// "\r\n" as one) in a directive count: tools disagree on whether such a
// backslash carries the directive on.
std::optional<std::size_t> first_difference(std::string_view text, std::string_view other);

// Whether tools may read a comment or directive line of `text` otherwise than
// editors and this system's lexer do: it holds a "\r", or blanks between a
// backslash and a line feed. Where neither text of a pair does, those tools
// read what the lexer reads, and `first_difference` need not look.
bool tools_may_part(std::string_view text);

// `text` as those tools read it: every lone "\r" (one no "\n" follows) deleted.
std::string without_lone_crs(std::string_view text);

// Whether `before` and `after`, with nothing between them, read as other
// tokens or comments than with a blank between them: the last word of one
// and the first of the other lex otherwise when they touch ("`M" and
// "endmodule", "end" and "else", "/" and "*"). False when either is empty
// or has white space at that end. A word that does not lex either way
// counts as joined.
bool joins(std::string_view before, std::string_view after);

// Whether `text` uses a macro that it defines so that tools read the
// definition differently: a line comment in it ends in a backslash with
// more below, which one tool goes on with and pastes where the macro is
// used, swallowing the rest of that line; or uses one `elsewhere` names as
// defined so in another file (format::Options::disputed_elsewhere). A
// stretch of such a text, laid out alone, would not know the definition.
bool uses_disputed_macro(std::string_view text, std::span<const std::string> elsewhere = {});

// Whether those tools, a lone "\r" being no character to them, read the same
// tokens and comments in `text` and `other` (white space inside a comment
// aside); false where either reads as text that does not lex.
bool same_tokens(std::string_view text, std::string_view other);

}  // namespace vlog_formatter::tool_reading
