// "workspace/symbol": the project's definitions whose names match a query.

#include <algorithm>

#include "tarvek_server/features/document_symbols.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::symbols {

namespace {

// At most this many definitions are looked at (each may read a file).
constexpr std::size_t kMaxResults = 256;

}  // namespace

// Results keep the order in which the index returned its matches. One locator serves the whole
// loop.
std::vector<protocol::SymbolInformation> workspace_symbols(const server::Server& server,
                                                           std::string_view query) {
  const state::Workspace& workspace = server.workspace;
  const analysis::WorkspaceIndex& index = workspace.index();
  const auto matches = index.workspace_symbols(query, kMaxResults);
  std::vector<protocol::SymbolInformation> out;
  // The limit is applied again here, so it holds even if the index returns more than it was asked
  // for.
  const std::size_t n = std::min(matches.size(), kMaxResults);
  locate::Locator locator(workspace);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& match = matches[i];
    // A definition carries only a file id; the index's own file table turns it into a path.
    const std::string& path = index.files[vlog_semantic::workspace::index(match.def->file)];
    auto location = locator.location(path, match.def->name_range.start, match.def->name_range.end);
    // A definition that cannot be located is dropped without a replacement, so the result can be
    // shorter than the number of matches.
    if (!location) continue;
    std::optional<std::string> container;
    if (match.container) container.emplace(*match.container);
    out.push_back({std::string(match.name), protocol_kind(match.def->kind), std::move(*location),
                   std::move(container)});
  }
  return out;
}

}  // namespace tarvek_server::symbols
