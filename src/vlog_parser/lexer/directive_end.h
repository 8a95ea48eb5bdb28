#pragma once

#include <cstddef>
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

// Where the macro name of the directive `word` (`ifdef`, `ifndef`, `elsif`,
// `undef`, `define`) starts, its word ending at `word_end`: past blanks,
// block comments and backslash-continued line breaks, and, with
// `over_lines` (never for a `define`, which takes its line), line comments
// and line breaks, as compilers read it (`ifndef /* note */ X names X, and
// so does `ifndef // note, then X on the next line; `define /* note */ X 1
// defines X).
// `word_end` itself for any other word; the caller reads the name there,
// none where no identifier stands. Inside a definition's text a line that
// no backslash continues ends the definition: pass `over_lines` false.
std::size_t directive_name_start(std::string_view text, std::size_t word_end, std::string_view word,
                                 bool over_lines = true);

}  // namespace vlog_parser::lexer
