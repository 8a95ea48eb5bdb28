#pragma once

// The line ends a formatting result goes back with. The layout reads and
// writes "\n"; the result is written as most lines of the user's text end,
// except where tools that end lines at "\n" alone (see tool_reading.h) would
// then read one of its comments or directive lines otherwise.

#include <string>
#include <string_view>

namespace vlog_formatter::written_ends {

// `laid`, the layout of `original` with "\n" line ends, with each "\n"
// between two tokens or comments written as `style`, except that
// - one between two that stand, in `original`, inside one "//" comment or
//   directive line as those tools read it (a lone "\r" ends an editor's line
//   there) is a lone "\r", and
// - the first between the two where a "\n" of `original` ended such a line
//   is that line end as `original` wrote it ("\n" or "\r\n") when `style` is
//   a lone "\r", which would carry the line on; so is each "\n" inside a
//   token or comment (a directive's continuation lines) where `original`
//   wrote one there.
// Where the tokens and comments of the two texts do not pair up one for one,
// `style` throughout. Lone "\r"s in `laid` stay as they are.
std::string written(std::string_view original, std::string laid, std::string_view style);

}  // namespace vlog_formatter::written_ends
