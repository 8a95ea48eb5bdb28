/*
 * Builds JSON filters that match files or folders by glob, and turns the URIs of renames into
 * normalized paths.
 */
#include "tarvek_server/project/file_ops.h"

#include "tarvek_server/project/includes.h"
#include "tarvek_server/protocol/uri.h"

namespace tarvek_server::file_ops {

json::Json filter(std::string_view glob, FilterKind kind) {
  return {{"scheme", "file"},
          {"pattern", {{"glob", glob}, {"matches", kind == FilterKind::File ? "file" : "folder"}}}};
}

std::optional<std::string> path_of(std::string_view text) {
  // Text without a scheme gives nullopt here, before any conversion is tried.
  if (!uri::has_scheme(text)) return std::nullopt;
  auto path = uri::uri_to_path(text);
  if (!path) return std::nullopt;
  return includes::normalize(*path);
}

std::vector<std::string> renamed(const std::vector<params::FileRename>& renames) {
  std::vector<std::string> out;
  for (const params::FileRename& r : renames) {
    // Old and new are converted independently, so one unusable URI drops only its own path;
    // entries therefore can't be read back as pairs, and duplicates stay.
    if (auto old_path = path_of(r.old_uri)) out.push_back(std::move(*old_path));
    if (auto new_path = path_of(r.new_uri)) out.push_back(std::move(*new_path));
  }
  return out;
}

}  // namespace tarvek_server::file_ops
