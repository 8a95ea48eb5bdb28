#pragma once

// Which changed paths matter to the index: Verilog and SystemVerilog sources
// and the file list in force.

#include <optional>
#include <string_view>

namespace tarvek_server::watch {

// The glob that covers every source file.
inline constexpr std::string_view kSourceGlob = "**/*.{v,vh,sv,svh}";

// Whether the last component of `path` has the extension "v", "vh", "sv" or
// "svh", letter case counting. The extension follows the name's last "."; a
// name whose only "." is its first character (".v") and ".." have none.
bool is_source(std::string_view path);

// Whether a change of `path` requires re-indexing: it is the file list
// (compared as paths) or a source.
bool watched(std::string_view path, std::optional<std::string_view> filelist);

// `path` as a glob that matches only itself: the glob metacharacters
// "\", "*", "?", "[", "]", "{" and "}" are escaped with a backslash.
std::string escape_glob(std::string_view path);

}  // namespace tarvek_server::watch
