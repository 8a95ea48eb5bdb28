#pragma once

// Uses of macros whose definitions tools read differently. A definition
// whose line comment ends in a backslash with more below goes on over that
// line to one tool and ends at the comment to another; the first pastes the
// comment where the macro is used, and it swallows the rest of that line.
// A directive between the quotes a definition writes is run by one tool and
// printed by another. Where such a macro is used, what follows on the use's
// line is read otherwise, so the layout must not move text onto or off it.
// A macro defined in another file (a header the text includes, a file
// compiled before it) is known by the name its caller hands in.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vlog_formatter::disputed {

// One use: the backtick of its name, and where it ends (past its argument
// list when one follows the name at once, as the lexer takes it).
struct Use {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string_view macro;  // the name, without its backtick
};

// The uses in `text`, outside definitions, strings and comments, of a macro
// the text defines with a disputed line comment or directive, or of one
// named in `elsewhere` (defined so in another file), or with a definition
// that invokes such a macro; in text order. One reading of the text, and a
// second only where a definition is disputed or `elsewhere` names a macro.
std::vector<Use> uses(std::string_view text, std::span<const std::string> elsewhere = {});

// The text after `use` on its line, to the next line feed (the line end of
// the tools that read the comment on): what one of them would swallow.
std::string_view rest_of_line(std::string_view text, const Use& use);

}  // namespace vlog_formatter::disputed
