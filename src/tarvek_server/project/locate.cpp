#include "tarvek_server/project/locate.h"

#include <utility>

#include "tarvek_server/protocol/uri.h"

namespace tarvek_server::locate {

// References with 3,000 hits in one closed file: 380 ms when each hit read
// the file and built its tables (BM_ReferencesManyHitsInClosedFile, bench_project).
Locator::File& Locator::file(std::string_view path) {
  if (auto it = files_.find(path); it != files_.end()) return it->second;
  File& f = files_[std::string(path)];
  f.uri = uri::path_to_uri(path);
  if (!f.uri) return f;
  // The document that the text would come from, whose tables are built already.
  for (const auto& entry : workspace_.documents) {
    const state::Document& d = entry.second;
    if (!d.path || !state::same_path(*d.path, path)) continue;
    f.text = d.text;
    f.positions.emplace(d.positions());
    return f;
  }
  f.text = workspace_.shared_text_of(path).text;
  if (!f.text) return f;
  f.lines = std::make_unique<vlog_parser::line_index::LineIndex>(*f.text);
  f.table = std::make_unique<convert::LineTable>(*f.text);
  f.positions.emplace(*f.text, *f.lines, *f.table);
  return f;
}

std::optional<protocol::Location> Locator::location(std::string_view path, std::uint32_t start,
                                                    std::uint32_t end) {
  const File& f = file(path);
  if (!f.uri || !f.positions) return std::nullopt;
  return protocol::Location{*f.uri, {f.positions->position(start), f.positions->position(end)}};
}

}  // namespace tarvek_server::locate
