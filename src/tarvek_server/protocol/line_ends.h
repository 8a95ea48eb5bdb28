#pragma once

// Line ends of the text the server writes into documents. Every edit it
// sends writes its line breaks as the target document does, whichever
// library produced the text (the libraries write "\n").

#include <string>
#include <string_view>

namespace tarvek_server::line_ends {

// The line end a text is written with: the one most of its lines end with
// ("\n", "\r\n" or a lone "\r"; a tie goes to "\n", then "\r\n"), so that
// a stray line end of another kind never sets it; "\n" for a text without one.
std::string_view style_of(std::string_view text);

// `inserted`, text an edit puts into a document written with `style`, with
// every "\n" that no "\r" precedes written as `style`, or as "\r\n" where
// `style` is a lone "\r", which tools do not read as a line end. A "\r\n"
// (text copied from a document written so) stays as it is.
std::string in_style(std::string inserted, std::string_view style);

// `text` with every line end ("\r\n", a lone "\r", "\n") written "\n": the
// libraries count lines by "\n", and so count this text's lines as the
// protocol counts the original's, each line's content unchanged.
std::string unified(std::string_view text);

}  // namespace tarvek_server::line_ends
