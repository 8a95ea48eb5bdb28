/*
 * Turns a byte range of a file into a protocol location. The result is none when the path has no
 * URI or the text cannot be had. Lines are indexed afresh on every call, so many lookups in one
 * file repeat that work.
 */
#include "tarvek_server/locate.h"

#include "tarvek_server/uri.h"
#include "vlog_parser/line_index.h"

namespace tarvek_server::locate {

std::optional<protocol::Location> location(const state::Workspace& workspace, std::string_view path,
                                           std::uint32_t start, std::uint32_t end) {
  std::optional<std::string> uri = uri::path_to_uri(path);
  if (!uri) return std::nullopt;
  const std::optional<std::string> text = workspace.text_of(path);
  if (!text) return std::nullopt;
  const vlog_parser::line_index::LineIndex lines(*text);
  const convert::Positions positions(*text, lines);
  return protocol::Location{std::move(*uri), {positions.position(start), positions.position(end)}};
}

}  // namespace tarvek_server::locate
