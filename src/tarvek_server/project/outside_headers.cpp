#include "tarvek_server/project/outside_headers.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "tarvek_server/project/includes.h"

namespace tarvek_server::outside_headers {

std::vector<state::CollectedSource> find(const state::Workspace& workspace) {
  const includes::IncludeGraph& graph = workspace.includes;
  // An open document is indexed while it is open, yet a header outside the
  // project stays outside it when the editor opens it: it is still never edited.
  includes::PathSet open_only;
  const std::shared_ptr<const state::ProjectTexts> texts = workspace.project_texts();
  for (const state::CollectedSource& source : texts->sources) {
    if (source.open_only) open_only.insert(includes::normalize(source.path));
  }
  includes::PathSet documents;  // the open documents that are the project's own
  for (const auto& [uri, d] : workspace.documents) {
    if (!d.path) continue;
    std::string path = includes::normalize(*d.path);
    if (!open_only.contains(path)) documents.insert(std::move(path));
  }
  const includes::ExistsFn on_disk = workspace.disk_files();
  tarvek_core::include_search::Search search = graph.search_with(workspace.disk_index());
  // A directive may name thousands of files, one of the include folders
  // each, and every includer of its name names them all again: each path
  // is decided once (bench_include_search).
  std::unordered_set<std::string> asked;
  includes::PathSet reached;
  std::vector<std::string> found;  // in the order first reached
  const auto reach = [&](const std::string& target) {
    if (!asked.insert(target).second) return;
    if (documents.contains(target) || (graph.indexed().contains(target) && !open_only.contains(target)))
      return;
    if (reached.insert(target).second) found.push_back(target);
  };
  for (const std::string& source : graph.indexed()) {
    if (const std::vector<std::string>* edges = graph.edges_of(source)) {
      for (const std::string& target : *edges) reach(target);
    }
  }
  for (const auto& [uri, d] : workspace.documents) {
    if (!d.path || d.text->find("`include") == std::string::npos) continue;
    for (includes::ResolvedInclude& r : includes::resolved(graph, *d.path, *d.text, on_disk, &search)) {
      for (const std::string& p : r.paths) reach(p);
    }
  }
  std::vector<state::CollectedSource> out;
  for (std::size_t k = 0; k < found.size(); ++k) {
    source_cache::SourceCache::Text text = workspace.shared_text_of(found[k]);
    if (!text.text) continue;
    if (text.text->find("`include") != std::string::npos) {
      for (includes::ResolvedInclude& r : includes::resolved(graph, found[k], *text.text, on_disk, &search)) {
        for (const std::string& p : r.paths) reach(p);
      }
    }
    out.push_back({found[k], std::move(text.text), text.hash});
  }
  return out;
}

std::vector<vlog_semantic::workspace::FileText> file_texts(
    const std::vector<state::CollectedSource>& headers) {
  std::vector<vlog_semantic::workspace::FileText> out;
  out.reserve(headers.size());
  for (const state::CollectedSource& header : headers)
    out.push_back({header.path, *header.text, header.hash});
  return out;
}

}  // namespace tarvek_server::outside_headers
