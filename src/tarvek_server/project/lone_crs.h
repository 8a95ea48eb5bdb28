#pragma once

// The gate before every edit the server hands out. A lone "\r" (one that no
// "\n" follows, as in a line ending "\r\r\n") ends a line for the protocol
// and for this server, but not for Neovim or Emacs, which show it as "^M"
// inside a line, nor for compilers, to which it is no character at all; and
// Emacs reads a file whose lines all end so as Mac text, handing the server
// line feeds while it writes lone "\r"s back. Any edit of such a file lands
// on other lines, or reads otherwise, in one of them. So the requests that
// would edit one refuse, and the requests that read it still answer.
// Main thread only, as the Workspace is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarvek_server/project/state.h"

namespace tarvek_server::lone_crs {

// The 1-based line of the first lone "\r" of `text`, counting "\n" alone;
// none when it has none. No line end comes before the first lone "\r" that
// editors and tools count otherwise, so every reader finds it on this line.
std::optional<std::uint32_t> first_line(std::string_view text);

// The one sentence a request that would edit `file` refuses with, its first
// lone "\r" being on `line`.
std::string refusal(std::string_view file, std::uint32_t line);

// Why no edit may touch the open document stored under `uri`: its text holds
// a lone "\r", or the file on disk at its path does (an editor may hold its
// lone "\r"s as line feeds). None when neither does.
std::optional<std::string> refusal(const state::Workspace& workspace, std::string_view uri,
                                   const state::Document& document);

// Why no edit computed on `text`, the text of the file at `path` as a
// refactoring read it, may touch that file: `text`, or the file on disk
// while the file is open, holds a lone "\r". None when neither does.
std::optional<std::string> refusal(const state::Workspace& workspace, std::string_view path,
                                   std::string_view text);

}  // namespace tarvek_server::lone_crs
