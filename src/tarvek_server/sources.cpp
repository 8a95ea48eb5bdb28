// The project's sources (the file list in force, else a walk of the roots,
// plus every open document) and the rebuild of everything derived from them.

#include <fmt/format.h>

#include <algorithm>

#include "support/unicode.h"
#include "tarvek_core/discovery.h"
#include "tarvek_core/filelist.h"
#include "tarvek_core/fs.h"
#include "tarvek_core/path.h"
#include "tarvek_core/walk.h"
#include "tarvek_server/state.h"
#include "tarvek_server/watch.h"

namespace tarvek_server::state {

namespace {

namespace path = tarvek_core::path;

// std::unique drops only neighbours that compare equal as strings, so the sort must come first;
// two spellings of one file both stay.
void sort_unique(std::vector<std::string>& paths) {
  std::sort(paths.begin(), paths.end(), path::less);
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

// The source files directly inside `dir`; nothing when it cannot be listed.
void add_sources_beside(const std::string& dir, std::vector<std::string>& out) {
  auto listing = tarvek_core::fs::list_dir(dir);
  if (!listing) return;
  for (const std::string& name : listing->names) {
    std::string file = path::join(dir, name);
    // The name is tested first, so the file system is asked only about names that pass as sources.
    if (watch::is_source(name) && tarvek_core::fs::kind_of(file) == tarvek_core::fs::Kind::regular)
      out.push_back(std::move(file));
  }
}

}  // namespace

// The setting wins over the configurations. A relative setting is joined to the first root only,
// or returned as it stands when there are no roots.
std::optional<std::string> Workspace::filelist_path() const {
  if (settings.filelist) {
    if (roots.empty() || path::is_absolute(*settings.filelist)) return *settings.filelist;
    return path::join(roots.front(), *settings.filelist);
  }
  tarvek_core::config::Discovery discovery;
  // Roots are tried in order and the first whose configuration names a list decides; lists of
  // later roots are not merged in.
  for (const std::string& root : roots) {
    // A configuration that cannot be read or parsed names no file list.
    auto config = discovery.for_dir(root);
    if (config.ok() && config->filelist) return *config->filelist;
  }
  return std::nullopt;
}

// With roots, walks them under the exclude setting. Without roots, takes the folders of the open
// documents that have a path and lists each folder once, not its subfolders; the exclude setting
// plays no part there.
std::vector<std::string> Workspace::default_files() const {
  if (!roots.empty()) {
    tarvek_core::config::Discovery discovery;
    // Roots that are missing or cannot be listed contribute nothing, silently.
    return tarvek_core::walk::collect_sources(roots, settings.exclude, discovery).files;
  }
  std::vector<std::string> folders;
  for (const auto& [uri, d] : documents) {
    if (!d.path) continue;
    const std::string file = path::normalize(*d.path);
    if (auto parent = path::parent(file)) folders.emplace_back(*parent);
  }
  sort_unique(folders);
  std::vector<std::string> files;
  for (const std::string& folder : folders) add_sources_beside(folder, files);
  sort_unique(files);
  return files;
}

CollectedSources Workspace::collect_sources() const {
  CollectedSources out;
  std::vector<std::string> paths;
  std::optional<std::string> failure;
  const std::optional<std::string> list = filelist_path();
  if (list) {
    auto read = tarvek_core::filelist::read(*list);
    if (read) {
      paths = std::move(read->files);
      out.include_dirs = std::move(read->incdirs);
      out.notes = std::move(read->warnings);
    } else {
      failure = std::move(read).error();
    }
  }
  // A list that reads well but names no files leaves paths empty: only a missing or failed list
  // brings in the default files.
  if (!list || failure) paths = default_files();
  if (failure) out.notes = {fmt::format("{} \u2014 indexing the workspace instead", *failure)};
  out.sources.reserve(paths.size() + documents.size());
  for (std::string& p : paths) {
    // A file that cannot be read is left out without a note.
    if (auto text = read_file(p)) out.sources.emplace_back(std::move(p), std::move(*text));
  }
  for (const auto& [uri, d] : documents) {
    if (!d.path) continue;
    // An open document's text replaces the one from disk, so each path appears once. The replaced
    // entry moves to the end: with a, b, c collected and b open, the result is a, c, b. Of two
    // open documents with the same path, the later one stays.
    std::erase_if(out.sources, [&](const auto& source) { return same_path(source.first, *d.path); });
    out.sources.emplace_back(*d.path, *d.text);
  }
  return out;
}

// The order matters: the builder updates the index and seeds the words first, then the candidates
// read that index and its changes, and last the open documents are resolved against it.
std::vector<std::string> Workspace::rebuild_index() {
  CollectedSources collected = collect_sources();
  std::vector<vlog_semantic::workspace::FileText> files;
  std::vector<includes::Source> graph_sources;
  std::vector<candidates::SourceText> texts;
  files.reserve(collected.sources.size());
  graph_sources.reserve(collected.sources.size());
  texts.reserve(collected.sources.size());
  for (const auto& [p, text] : collected.sources) {
    files.push_back({p, text});
    graph_sources.push_back({p, text});
    texts.push_back({p, text});
  }
  // The words of each analysed file come from the tokens the index lexed.
  builder_.update(files, [this](const vlog_semantic::workspace::FileText& file,
                                const vlog_parser::lexer::TokenList* tokens) {
    candidates_updater_.seed(file.path, file.text, tokens);
  });
  candidates_updater_.update(index(), builder_.changes(), texts, candidates);
  includes = includes::IncludeGraph::build(std::move(collected.include_dirs), graph_sources);
  for (auto& [uri, d] : documents) d.external = analysis::resolve_external(d.semantics, index());
  // A member of a local is not moved implicitly on return, so without std::move the notes would be
  // copied.
  return std::move(collected.notes);
}

}  // namespace tarvek_server::state
