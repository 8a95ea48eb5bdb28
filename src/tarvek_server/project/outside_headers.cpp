#include "tarvek_server/project/outside_headers.h"

#include <string>
#include <utility>

#include "tarvek_server/project/includes.h"

namespace tarvek_server::outside_headers {

std::vector<state::CollectedSource> find(const state::Workspace& workspace) {
  const includes::IncludeGraph& graph = workspace.includes;
  includes::PathSet documents;
  for (const auto& [uri, d] : workspace.documents) {
    if (d.path) documents.insert(includes::normalize(*d.path));
  }
  includes::PathSet reached;
  std::vector<std::string> found;  // in the order first reached
  const auto reach = [&](std::string target) {
    if (graph.indexed().contains(target) || documents.contains(target)) return;
    if (reached.insert(target).second) found.push_back(std::move(target));
  };
  for (const std::string& source : graph.indexed()) {
    if (const std::vector<std::string>* edges = graph.edges_of(source)) {
      for (const std::string& target : *edges) reach(target);
    }
  }
  for (const auto& [uri, d] : workspace.documents) {
    if (!d.path || d.text->find("`include") == std::string::npos) continue;
    for (includes::ResolvedInclude& r : includes::resolved(graph, *d.path, *d.text)) reach(std::move(r.path));
  }
  std::vector<state::CollectedSource> out;
  for (std::size_t k = 0; k < found.size(); ++k) {
    source_cache::SourceCache::Text text = workspace.shared_text_of(found[k]);
    if (!text.text) continue;
    if (text.text->find("`include") != std::string::npos) {
      for (includes::ResolvedInclude& r : includes::resolved(graph, found[k], *text.text))
        reach(std::move(r.path));
    }
    out.push_back({found[k], std::move(text.text), text.hash});
  }
  return out;
}

}  // namespace tarvek_server::outside_headers
