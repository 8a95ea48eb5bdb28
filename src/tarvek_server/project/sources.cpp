// The project's sources (the file list in force, else a walk of the roots,
// plus every open document) and the rebuild of everything derived from them.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "support/unicode.h"
#include "tarvek_core/change_watch.h"
#include "tarvek_core/discovery.h"
#include "tarvek_core/filelist.h"
#include "tarvek_core/fs.h"
#include "tarvek_core/include_search.h"
#include "tarvek_core/path.h"
#include "tarvek_core/walk.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/project/watch.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/text_hash.h"

namespace tarvek_server::state {

namespace {

namespace path = tarvek_core::path;

void add_once(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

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
    if (watch::is_source(name) && tarvek_core::fs::kind_of(file) == tarvek_core::fs::Kind::regular)
      out.push_back(std::move(file));
  }
}

// The file list in force. A configuration that cannot be read or parsed
// names no file list; its error is added to `config_errors`.
std::optional<std::string> find_filelist(const Workspace& w, std::vector<std::string>& config_errors) {
  if (w.settings.filelist) {
    if (w.roots.empty() || path::is_absolute(*w.settings.filelist)) return *w.settings.filelist;
    return path::join(w.roots.front(), *w.settings.filelist);
  }
  tarvek_core::config::Discovery discovery;
  for (const std::string& root : w.roots) {
    auto config = discovery.for_dir(root);
    if (!config.ok()) {
      add_once(config_errors, std::move(config).error());
    } else if (config->filelist) {
      return *config->filelist;
    }
  }
  return std::nullopt;
}

// The project's files without a file list, with what the walk passed over.
tarvek_core::walk::Sources find_default_files(const Workspace& w) {
  if (!w.roots.empty()) {
    tarvek_core::config::Discovery discovery;
    // Roots that are missing contribute nothing, silently.
    return tarvek_core::walk::collect_sources(w.roots, w.settings.exclude, discovery);
  }
  std::vector<std::string> folders;
  for (const auto& [uri, d] : w.documents) {
    if (!d.path) continue;
    const std::string file = path::normalize(*d.path);
    if (auto parent = path::parent(file)) folders.emplace_back(*parent);
  }
  sort_unique(folders);
  tarvek_core::walk::Sources found;
  for (const std::string& folder : folders) add_sources_beside(folder, found.files);
  sort_unique(found.files);
  return found;
}

// Read failures are silent but for size: a file too large to index is one
// the user expects in the project.
bool too_large(const std::string& p) {
  const std::optional<std::uint64_t> size = tarvek_core::fs::size_of(p);
  return size && *size >= tarvek_core::fs::kMaxTextFileSize;
}

// "{n} {noun}{s} {what}: a, b, c and {k} more": one note for many items
// that still names the first few.
std::string count_note(std::string_view noun, std::string_view what, const std::vector<std::string>& items) {
  constexpr std::size_t kNamed = 3;
  std::string list;
  for (std::size_t i = 0; i < items.size() && i < kNamed; ++i) list += (i == 0 ? "" : ", ") + items[i];
  if (items.size() > kNamed) list += fmt::format(" and {} more", items.size() - kNamed);
  return fmt::format("{} {}{} {}: {}", items.size(), noun, items.size() == 1 ? "" : "s", what, list);
}

// The notes of a walk taken in place of a file list: the configuration
// files passed over looking for the list, then those whose exclude patterns
// alone were lost, then what the walk could not read.
void add_walk_notes(const std::vector<std::string>& lookup_errors, const tarvek_core::walk::Sources& found,
                    std::vector<std::string>& notes) {
  for (const std::string& e : lookup_errors)
    notes.push_back(fmt::format("{} \u2014 indexing the workspace instead", e));
  for (const std::string& e : found.config_errors) {
    if (std::find(lookup_errors.begin(), lookup_errors.end(), e) == lookup_errors.end())
      notes.push_back(fmt::format("{} \u2014 its exclude patterns are not used", e));
  }
  for (std::string& note : walk_notes(found.problems)) notes.push_back(std::move(note));
}

// The files that a file list's sources include, round by round of reading:
// every file a directive may name for one tool or another (the one include
// search), so that the refactorings see each header that may stand in for
// another; each file named once and never one the list names itself.
class HeaderFollower {
 public:
  HeaderFollower(const std::vector<std::string>& include_dirs,
                 const std::vector<std::string>& working_folders, const std::vector<std::string>& sources,
                 includes::ExistsFn exists, tarvek_core::include_search::Index& index,
                 support::WorkerPool& pool)
      : search_({include_dirs, working_folders}, &index), exists_(std::move(exists)), pool_(pool) {
    for (const std::string& p : sources) known_.insert(includes::normalize(p));
  }

  std::vector<std::string> operator()(std::span<const std::string> paths,
                                      std::span<const source_cache::SourceCache::Text> texts) {
    std::vector<std::vector<includes::Include>> found(paths.size());
    // A scan takes microseconds: a task handed out per file would spend as
    // long again taking it. Resolving asks the search's memory and the
    // folder listings, so it stays on this thread.
    support::for_each_in_runs(&pool_, paths.size(), kFilesPerTask, [&](std::size_t i) {
      if (texts[i].text == nullptr || texts[i].text->find("`include") == std::string::npos) return;
      found[i] = includes::scan(*texts[i].text);
    });
    std::vector<std::string> next;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      for (const includes::Include& include : found[i]) {
        for (const std::string& target :
             search_.candidates(paths[i], include.spelling, include.angle, exists_)) {
          if (known_.insert(target).second) next.push_back(target);
        }
      }
    }
    return next;
  }

 private:
  static constexpr std::size_t kFilesPerTask = 32;
  tarvek_core::include_search::Search search_;
  includes::ExistsFn exists_;
  std::unordered_set<std::string> known_;  // normalised
  support::WorkerPool& pool_;
};

// The folders a reading of a file list depends on, and the names of the
// files it read there that a walk would not look at.
struct ListFolders {
  std::vector<std::string> dirs;   // sorted
  std::vector<std::string> names;  // sorted
};

// What a file list's reading reads: the roots, where configuration files
// name the list, the lists, the folders includes are looked for in, each
// source's and header's folder, and, for a folder not there, the nearest
// one that is (making the missing folder changes it). A file list is not
// read twice to keep it: the reading after the one that watched these
// folders first is kept.
ListFolders list_folders(const CollectedSources& collected, std::span<const std::string> sources,
                         std::span<const std::string> lists, std::span<const std::string> headers) {
  ListFolders out;
  const auto add_folder_of = [&](std::string_view file) {
    if (const std::optional<std::string_view> folder = path::parent(file)) out.dirs.emplace_back(*folder);
  };
  for (const std::string& d : collected.working_folders) out.dirs.push_back(d);
  for (const std::string& d : collected.include_dirs) out.dirs.push_back(d);
  for (const std::span<const std::string> files : {sources, lists, headers}) {
    for (const std::string& f : files) add_folder_of(f);
  }
  for (const std::string& f : lists) out.names.emplace_back(last_component(f));
  for (const std::string& f : headers) {
    if (!watch::is_source(last_component(f))) out.names.emplace_back(last_component(f));
  }
  for (const tarvek_core::filelist::Missing& m : collected.missing_files) {
    add_folder_of(m.path);
    out.names.emplace_back(last_component(m.path));
  }
  sort_unique(out.dirs);
  // A folder not there is watched where it would be made.
  for (std::string& dir : out.dirs) {
    while (tarvek_core::fs::kind_of(dir) != tarvek_core::fs::Kind::directory) {
      const std::optional<std::string_view> up = path::parent(dir);
      if (!up || *up == dir) break;
      dir = std::string(*up);
    }
  }
  sort_unique(out.dirs);
  std::sort(out.names.begin(), out.names.end());
  out.names.erase(std::unique(out.names.begin(), out.names.end()), out.names.end());
  return out;
}

// A file the list names that is there but could not be read: the build
// compiles it all the same, so it counts as one that is not there, and is
// warned of as one.
void unreadable(std::string path, tarvek_core::filelist::Named named, CollectedSources& out) {
  auto again = tarvek_core::fs::read_text(path);
  std::string error = again ? std::string("it changed while it was read") : std::move(again).error();
  out.notes.push_back(fmt::format("{}:{}: cannot read file `{}`: {}, skipping it", named.list, named.line,
                                  named.written, error));
  out.missing_files.push_back({std::move(named.list), named.line, std::move(named.written), std::move(path),
                               tarvek_core::filelist::Missing::Why::unreadable, std::move(error)});
}

// The listed files that are not there to read but open in the editor: the
// document is the file the build compiles, its text what the project reads,
// so it counts as missing no more and takes its place in the order of
// compilation; it is the project's own, as the list names it. The
// documents are the sources from `first_document` on.
void open_in_place_of_missing(CollectedSources& out, std::size_t first_document) {
  using Why = tarvek_core::filelist::Missing::Why;
  std::vector<tarvek_core::filelist::Missing> still;
  std::size_t placed = 0;  // documents placed in the order so far
  for (tarvek_core::filelist::Missing& m : out.missing_files) {
    const auto documents = out.sources.begin() + static_cast<std::ptrdiff_t>(first_document);
    const auto open = std::find_if(documents, out.sources.end(), [&](const CollectedSource& s) {
      return last_component(s.path) == last_component(m.path) && same_path(s.path, m.path);
    });
    if (m.why == Why::unread_list || open == out.sources.end()) {
      still.push_back(std::move(m));
      continue;
    }
    open->open_only = false;
    const bool compiled = std::any_of(out.compiled.begin(), out.compiled.end(),
                                      [&](const std::string& p) { return same_path(p, open->path); });
    if (!compiled) {
      const std::size_t at = std::min(m.before + placed++, out.compiled.size());
      out.compiled.insert(out.compiled.begin() + static_cast<std::ptrdiff_t>(at), open->path);
    }
  }
  out.missing_files = std::move(still);
}

}  // namespace

std::vector<std::string> walk_notes(const std::vector<tarvek_core::walk::Problem>& problems) {
  using Kind = tarvek_core::walk::Problem::Kind;
  std::vector<std::string> folders, ignore_files;
  for (const tarvek_core::walk::Problem& p : problems)
    (p.kind == Kind::folder ? folders : ignore_files).push_back(fmt::format("{} ({})", p.path, p.error));
  std::vector<std::string> notes;
  if (!folders.empty()) notes.push_back(count_note("folder", "could not be read", folders));
  if (!ignore_files.empty())
    notes.push_back(count_note(".gitignore file", "could not be read and went unused", ignore_files));
  return notes;
}

std::optional<std::string> Workspace::filelist_path() const {
  std::vector<std::string> config_errors;
  return find_filelist(*this, config_errors);
}

std::vector<std::string> Workspace::default_files() const { return find_default_files(*this).files; }

Workspace::DiskSources Workspace::read_disk_sources(bool again) const {
  DiskSources out;
  std::vector<std::string> paths;
  std::vector<tarvek_core::filelist::Named> named_at;  // where the list names each of `paths`
  std::optional<std::string> failure;
  std::vector<std::string> lookup_errors;  // configurations passed over finding the file list
  std::vector<std::string> lists_read;     // the file list and those it nests
  const std::optional<std::string> list = find_filelist(*this, lookup_errors);
  if (list) {
    auto read = tarvek_core::filelist::read(*list);
    if (read) {
      paths = std::move(read->files);
      named_at = std::move(read->named_at);
      out.collected.include_dirs = std::move(read->incdirs);
      for (const auto& [name, value] : read->defines)
        out.collected.defines.push_back(vlog_refactor::scope::predefine(name, value));
      out.collected.more_defines = read->skipped_defines;
      out.collected.missing_files = std::move(read->missing);
      lists_read = std::move(read->lists);
      out.collected.notes = std::move(read->warnings);
    } else {
      failure = std::move(read).error();
    }
  }
  if (failure) out.collected.notes = {fmt::format("{} \u2014 indexing the workspace instead", *failure)};
  for (const std::string& root : roots) out.collected.working_folders.push_back(includes::normalize(root));
  if (list) {
    const std::string normal = includes::normalize(*list);
    if (const std::optional<std::string_view> folder = tarvek_core::path::parent(normal))
      out.collected.working_folders.emplace_back(*folder);
  }
  std::optional<std::vector<std::string>> walked_dirs;
  if (list && !failure) {
    // A broken configuration of an earlier root might have named another list.
    for (const std::string& e : lookup_errors)
      out.collected.notes.push_back(fmt::format("{} \u2014 using {} instead", e, *list));
  } else {
    tarvek_core::walk::Sources found = find_default_files(*this);
    add_walk_notes(lookup_errors, found, out.collected.notes);
    paths = std::move(found.files);
    if (!list && !roots.empty()) walked_dirs = std::move(found.dirs);
  }
  // Watches made before reading make the texts read now trustworthy next time.
  const walk_watch::Key key{roots, settings.exclude, settings.filelist};
  std::vector<std::string> list_names;
  if (list && !failure) {
    ListFolders folders = list_folders(out.collected, paths, lists_read, list_headers_);
    walked_dirs = std::move(folders.dirs);
    list_names = std::move(folders.names);
  }
  bool keep = walked_dirs && walk_watch_.covered(key, *walked_dirs, list_names);
  const std::size_t named = paths.size();
  if (list && !failure) out.collected.compiled = paths;
  std::vector<source_cache::SourceCache::Text> texts;
  if (list && !failure) {
    // The headers the list's sources include belong to the project as a
    // walk would find them, though the list names only what is compiled.
    HeaderFollower headers(out.collected.include_dirs, out.collected.working_folders, paths, disk_files(),
                           *folder_files_, pool());
    texts = source_cache_.read(paths, pool(), std::ref(headers));
  } else {
    texts = source_cache_.read(paths, pool());
  }
  if (list && !failure) {
    // A header found where no folder was watched before the reading: the
    // next reading watches its folder first.
    list_headers_.assign(paths.begin() + static_cast<std::ptrdiff_t>(named), paths.end());
    ListFolders more = list_folders(out.collected, paths, lists_read, list_headers_);
    if (!std::includes(walked_dirs->begin(), walked_dirs->end(), more.dirs.begin(), more.dirs.end(),
                       path::less) ||
        !std::includes(list_names.begin(), list_names.end(), more.names.begin(), more.names.end())) {
      keep = false;
      walk_watch_.covered(key, more.dirs, more.names);
    }
  }
  out.collected.sources.reserve(paths.size() + documents.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (texts[i].text) {
      out.collected.sources.push_back(
          {std::move(paths[i]), std::move(texts[i].text), texts[i].hash, i >= named});
    } else if (i < named && too_large(paths[i])) {
      out.left_out.push_back(std::move(paths[i]));
    } else if (i < named_at.size()) {
      unreadable(std::move(paths[i]), std::move(named_at[i]), out.collected);
    }
  }
  walked_.reset();
  unwatched_.clear();
  ++walked_generation_;
  if (keep) {
    walked_ = out;
    for (std::size_t i = 0; i < out.collected.sources.size(); ++i) {
      if (!tarvek_core::change_watch::seen_in_place(out.collected.sources[i].path)) unwatched_.push_back(i);
    }
  } else if (again && !list && walked_dirs && walk_watch_.unchanged(key)) {
    // The folders are watched now: one more walk, all of whose texts the
    // cache holds, is one that can be kept.
    return read_disk_sources(false);
  }
  return out;
}

bool Workspace::walk_stands() const {
  // A file list coming into force changes a configuration file in a
  // watched folder, or the key's setting.
  if (!walked_ || !walk_watch_.unchanged({roots, settings.exclude, settings.filelist})) return false;
  for (std::size_t i : unwatched_) {
    CollectedSource& source = walked_->collected.sources[i];
    source_cache::SourceCache::Text text = source_cache_.text_of(source.path);
    if (!text.text) return false;  // gone, or no longer text
    // A file modified in the last seconds is read again each time: only
    // another text is a change.
    if (text.text == source.text || *text.text == *source.text) continue;
    ++walked_generation_;
    source.text = std::move(text.text);
    source.hash = text.hash;
  }
  return true;
}

Workspace::DiskSources Workspace::collect_disk_sources() const {
  return walk_stands() ? *walked_ : read_disk_sources();
}

CollectedSources Workspace::collect_sources() const {
  DiskSources disk = collect_disk_sources();
  CollectedSources out = std::move(disk.collected);
  std::size_t first_document = out.sources.size();
  for (const auto& [uri, d] : documents) {
    if (!d.path) continue;
    // Comparing file names first spares the whole comparison for nearly every source.
    const std::string_view name = last_component(*d.path);
    const std::size_t erased = std::erase_if(out.sources, [&](const CollectedSource& source) {
      return last_component(source.path) == name && same_path(source.path, *d.path);
    });
    first_document -= std::min(erased, first_document);  // one path under two URIs erases a document
    const std::size_t too_large =
        std::erase_if(disk.left_out, [&](const std::string& p) { return same_path(p, *d.path); });
    out.sources.push_back({*d.path, d.text, d.text_hash()});
    out.sources.back().open_only = erased == 0 && too_large == 0;
  }
  if (!out.missing_files.empty()) open_in_place_of_missing(out, first_document);
  if (!disk.left_out.empty())
    out.notes.push_back(count_note("source file", "left out for being 64 MiB or larger", disk.left_out));
  return out;
}

std::vector<std::pair<std::string, std::string>> Workspace::sources() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (CollectedSource& source : collect_sources().sources)
    out.emplace_back(std::move(source.path), *source.text);
  return out;
}

std::shared_ptr<const ProjectTexts> Workspace::project_texts() const {
  std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> open;
  for (const auto& [uri, d] : documents) {
    if (d.path) open.emplace_back(*d.path, d.text);
  }
  // The kept object holds the documents' texts, so an equal pointer is the
  // very same text.
  if (walk_stands() && kept_texts_ && kept_texts_->generation == walked_generation_ &&
      kept_texts_->documents == open)
    return kept_texts_->texts;
  auto out = std::make_shared<ProjectTexts>();
  CollectedSources collected = collect_sources();
  out->sources = std::move(collected.sources);
  out->predefined = std::move(collected.defines);
  out->more_predefined = collected.more_defines;
  out->include_dirs = std::move(collected.include_dirs);
  out->working_folders = std::move(collected.working_folders);
  out->compiled = std::move(collected.compiled);
  out->missing_files = std::move(collected.missing_files);
  out->files.reserve(out->sources.size());
  for (const CollectedSource& source : out->sources)
    out->files.push_back({source.path, *source.text, source.hash});
  kept_texts_.reset();
  engine_cache_->drop_readings();  // they read texts that no longer stand
  if (walked_) kept_texts_ = KeptTexts{walked_generation_, std::move(open), out};
  return out;
}

void Workspace::read_again(std::span<const std::string> paths) {
  if (paths.empty()) return;
  source_cache_.forget(paths);
  // The kept walk holds the texts too. Its folders' watches report a file
  // written in place, so this costs a walk only where they did not.
  walked_.reset();
  unwatched_.clear();
  ++walked_generation_;
  kept_texts_.reset();
  engine_cache_->drop_readings();
}

includes::ExistsFn Workspace::disk_files() const {
  folder_files_->refresh();
  return [files = folder_files_](const std::string& p) { return files->is_file(p); };
}

std::vector<std::string> Workspace::rebuild_index() {
  kept_texts_.reset();  // no old texts held past a change
  engine_cache_->drop_readings();
  CollectedSources collected = collect_sources();
  std::vector<vlog_semantic::workspace::FileText> files;
  std::vector<includes::Source> graph_sources;
  std::vector<candidates::SourceText> texts;
  files.reserve(collected.sources.size());
  graph_sources.reserve(collected.sources.size());
  texts.reserve(collected.sources.size());
  included_only_ = 0;
  for (const CollectedSource& source : collected.sources) {
    if (source.included_only) ++included_only_;
    files.push_back({source.path, *source.text, source.hash});
    graph_sources.push_back({source.path, *source.text});
    texts.push_back({source.path, *source.text, source.hash});
  }
  // Each file the index analyses is parsed once, on the pool, so that its
  // tokens give the candidates their words and its tree gives the
  // instantiation sites without a second lexing or parse; they are kept in
  // path order once the index is built. Start-up of 5,000 files: 0.29 s on
  // eight threads, 0.77 s on two (bench_server_index, BM_ServerStartUp).
  struct Parsed {
    std::optional<candidates::Updater::Seed> words;
    sites::FileSites sites;
  };
  std::vector<Parsed> parsed(files.size());  // by id in the new index
  vlog_semantic::workspace::ParseHooks hooks;
  hooks.tokens = [&](vlog_semantic::workspace::FileId id, const vlog_semantic::workspace::FileText& file,
                     const vlog_parser::lexer::TokenList* tokens) {
    parsed[vlog_semantic::workspace::index(id)].words = candidates::Updater::seed_of(file, tokens);
  };
  hooks.tree = [&](vlog_semantic::workspace::FileId id, const vlog_semantic::workspace::FileText&,
                   const vlog_parser::ast::SourceFile& tree) {
    parsed[vlog_semantic::workspace::index(id)].sites = sites::sites_of(tree);
  };
  builder_.update(files, hooks, {}, &pool());
  for (std::size_t id = 0; id < index().files.size(); ++id) {
    if (!parsed[id].words) continue;
    candidates_updater_.seed(index().files[id], std::move(*parsed[id].words));
    sites.put(index().files[id], std::move(parsed[id].sites));
  }
  sites.keep_only(index().files);
  candidates_updater_.update(index(), builder_.changes(), texts, candidates, &pool());
  includes =
      includes::IncludeGraph::build({std::move(collected.include_dirs), std::move(collected.working_folders)},
                                    graph_sources, disk_files(), &pool(), folder_files_.get());
  for (auto& [uri, d] : documents) d.external = analysis::resolve_external(d.semantics, index());
  return std::move(collected.notes);
}

}  // namespace tarvek_server::state
