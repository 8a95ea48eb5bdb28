#pragma once

// Line ends as editors read them: "\n", "\r\n" and a "\r" that no "\n"
// follows each end a line. The LineIndex counts "\n" alone (Verilog line
// numbers); what is shown to or written for an editor counts all three.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlog_parser::line_ends {

// Whether `text` has a "\r" that no "\n" follows.
bool has_lone_cr(std::string_view text);

// "\n", "\r\n" or "\r": the line end most lines of `text` end with. A tie
// goes to "\n", then to "\r\n"; a text without a line end gets "\n".
std::string_view dominant(std::string_view text);

// 0, then the offset after each line end: the line starts an editor counts.
std::vector<std::uint32_t> editor_line_starts(std::string_view text);

// `text` with every "\n" that no "\r" precedes written as `style`; a "\r\n"
// stays as it is.
std::string in_style(std::string text, std::string_view style);

// `text` with every "\r\n" written "\n", and every lone "\r" too when
// `lone_cr` is true: the lines an editor sees, each ending in "\n".
std::string with_lf(std::string_view text, bool lone_cr);

}  // namespace vlog_parser::line_ends
