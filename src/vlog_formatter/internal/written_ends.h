#pragma once

// The line ends a formatting result goes back with. The layout reads and
// writes "\n"; the result is written as most lines of the user's text end,
// or, where the text has a lone "\r" and in every range formatting, with
// the line ends the text had where the layout keeps a line break: tools that
// end lines at "\n" alone read a lone "\r" as no character at all (see
// tool_reading.h), so one kind of line end written for another can carry a
// comment or directive on, or join two tokens into one.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vlog_formatter::written_ends {

// A stretch [first, second) of the text the layout read that it copied as written.
using Copied = std::pair<std::uint32_t, std::uint32_t>;

// `laid`, the layout of `read` with "\n" line ends, written back for
// `original`, of which `read` is the copy the layout read: its line ends
// written "\n", some lone "\r"s kept. `copied` lists, sorted, what the layout
// copied of `read`; `selected` tells a range formatting.
//
// A whole-file formatting of a text without a lone "\r" writes every line
// end as `style`. Otherwise each run of white space between two characters
// of `laid` is matched with the run between the same two characters of
// `read` and of `original`:
// - a run as `read` has it (copied, or laid out alike) is `original`'s, byte
//   for byte;
// - otherwise its i-th line end is the i-th of `original`'s run where that
//   has one, and `style` past those (a lone "\r" where tools read the run as
//   inside a "//" comment or directive line);
// - where such a line ends in the run for those tools and no line end
//   written there has a "\n", its first line end is the one that ended it;
// - where only lone "\r"s and no blank would stand between two tokens that
//   `original` kept apart and that touching would read as other tokens
//   (tool_reading::joins), its first line end is "\r\n" (`style` if that
//   holds a "\n").
// The first line end of a run after copied text, where `original` has one
// there, ends a copied line: it stays as `original` wrote it, and so do the
// blanks before it where tools read on past it; so do those before a line
// end inside a directive's line as those tools read it. Inside such a line,
// two tokens that the layout parts or joins, keeping or breaking the line,
// touch or stand apart as in `original`. A whole-file
// result left without a lone "\r" is written in the one line end most of
// its lines end with, as formatting it again would write it. Where the characters of the texts do not pair
// up (the layout changes white space only, and writes "@*" as "@(*)"), `style` throughout.
std::string written(std::string_view original, std::string_view read, std::string laid,
                    std::string_view style, std::span<const Copied> copied, bool selected);

}  // namespace vlog_formatter::written_ends
