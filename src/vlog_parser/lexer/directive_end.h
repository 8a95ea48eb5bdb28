#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vlog_parser::lexer {

// Where the directive `word` of `text`, its word ending at `word_end`, ends
// when code follows its own syntax on its line: an `ifdef`, `ifndef`,
// `elsif` or `undef` after its name, an `else` or `endif` after its word, an
// `include` after its file name, a `timescale`, `default_nettype` and the
// like after their arguments. That code is the design's, as compilers read
// it. None where only blanks, comments or a continuing backslash follow, the
// arguments are not written so (a macro names the file), or the directive's
// text runs to the line's end (`define`, `pragma`).
std::optional<std::uint32_t> code_after_directive(std::string_view text, std::uint32_t word_end,
                                                  std::string_view word);

// Whether the directive `word`'s text runs to its line's end, whatever it
// holds: `define`, `pragma`, `error`, `warning`.
bool takes_its_line(std::string_view word);

// Where the arguments of the directive `word` end, its word ending at
// `word_end`, when they are written as its syntax asks (nothing for an
// `else`); none where they are not, or where it takes its line.
std::optional<std::uint32_t> directive_arguments_end(std::string_view text, std::uint32_t word_end,
                                                     std::string_view word);

}  // namespace vlog_parser::lexer
