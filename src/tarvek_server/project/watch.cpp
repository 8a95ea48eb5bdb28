/*
 * Decides whether a changed path calls for re-indexing, by its extension or by a match with the
 * file list, and escapes paths for use in globs.
 */
#include "tarvek_server/project/watch.h"

#include <string>

#include "tarvek_core/path.h"
#include "tarvek_server/project/state.h"

namespace tarvek_server::watch {

bool is_source(std::string_view path) {
  const std::string_view name = tarvek_core::path::file_name(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return false;
  // "a.tb.sv" gives "sv"; "top." gives an empty extension, which matches none.
  const std::string_view ext = name.substr(dot + 1);
  return ext == "v" || ext == "vh" || ext == "sv" || ext == "svh";
}

bool watched(std::string_view path, std::optional<std::string_view> filelist) {
  // Tested before the extension, since a file list may have any name.
  if (filelist && (path == *filelist || state::same_path(path, *filelist))) return true;
  return is_source(path);
}

std::string escape_glob(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    // "a[1].v" becomes "a\[1\].v".
    if (std::string_view("\\*?[]{}").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace tarvek_server::watch
