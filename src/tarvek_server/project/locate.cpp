#include "tarvek_server/project/locate.h"

#include "tarvek_server/protocol/uri.h"
#include "vlog_parser/lexer/line_index.h"

namespace tarvek_server::locate {

std::optional<protocol::Location> location(const state::Workspace& workspace, std::string_view path,
                                           std::uint32_t start, std::uint32_t end) {
  std::optional<std::string> uri = uri::path_to_uri(path);
  if (!uri) return std::nullopt;
  // The document that `text_of` would read, whose tables are built already:
  // many results in one large open file then cost no copy and no scan each.
  for (const auto& entry : workspace.documents) {
    const state::Document& d = entry.second;
    if (!d.path || !state::same_path(*d.path, path)) continue;
    const convert::Positions positions = d.positions();
    return protocol::Location{std::move(*uri), {positions.position(start), positions.position(end)}};
  }
  const std::optional<std::string> text = workspace.text_of(path);
  if (!text) return std::nullopt;
  const vlog_parser::line_index::LineIndex lines(*text);
  const convert::LineTable table(*text);
  const convert::Positions positions(*text, lines, table);
  return protocol::Location{std::move(*uri), {positions.position(start), positions.position(end)}};
}

}  // namespace tarvek_server::locate
