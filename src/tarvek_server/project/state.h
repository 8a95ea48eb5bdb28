#pragma once

// The project model the server keeps for its lifetime: the client settings,
// the roots, the index with the completion candidates and the include graph
// built beside it, and the open documents, each parsed and analysed.
// Owned and touched by the main thread only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/worker_pool.h"
#include "tarvek_core/filelist.h"
#include "tarvek_core/folder_files.h"
#include "tarvek_core/walk.h"
#include "tarvek_server/project/analysis.h"
#include "tarvek_server/project/candidates.h"
#include "tarvek_server/project/includes.h"
#include "tarvek_server/project/parse_cache.h"
#include "tarvek_server/project/plan_cache.h"
#include "tarvek_server/project/settings.h"
#include "tarvek_server/project/sites.h"
#include "tarvek_server/project/source_cache.h"
#include "tarvek_server/project/walk_watch.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/results.h"
#include "vlog_linter/violation.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/keyword_pairs.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse_error.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/index_builder.h"

namespace tarvek_server::state {

// One open document: its text and everything derived from it. Never edited
// in place: each new text builds a new Document. Move-only; views into the
// text (tokens, tree) stay valid for the Document's life.
struct Document {
  std::shared_ptr<const std::string> text;  // UTF-8, as last received
  // Verilog lines, where only "\n" ends one; protocol positions need the
  // table beside it too (a lone "\r" ends a line there, and UTF-16 counts).
  vlog_parser::line_index::LineIndex line_index;
  convert::LineTable protocol_lines;
  vlog_parser::lexer::TokenList tokens;  // empty when the text does not lex
  vlog_parser::ast::SourceFile file;     // the tolerant parse
  std::vector<vlog_parser::parser::ParseDiagnostic> diagnostics;
  analysis::Semantics semantics;
  vlog_parser::defines::DefineTable defines;
  std::optional<std::string> path;  // none for a URI that is not a file URI
  // The client's version of `text`; none for a document stored without one.
  // An edit computed on this text carries it, so the client applies the edit
  // to this very text or refuses it.
  std::optional<std::int32_t> version;
  analysis::ExternalResolutions external;  // refreshed in place by each index rebuild
  // The default lint rules' findings, in the lint run's order. The rules read
  // the text, tokens and tree only, so they run beside the analysis.
  std::vector<vlog_linter::violation::Violation> findings;
  // The keyword-pairing findings, made only when the parse has diagnostics:
  // a text that parses needs no hint.
  std::vector<vlog_parser::pairs::PairingFinding> pairing;
  // The scope keywords of the tokens matched, made by the first feature
  // that needs them (or with the pairing findings) and kept for this text.
  mutable std::optional<vlog_parser::pairs::ScopeAnalysis> keyword_pairs;
  mutable std::optional<std::uint64_t> hash;     // of the text, once asked for
  mutable std::optional<std::uint32_t> lone_cr;  // lone_cr_line(), once asked for

  // Tokenizes, parses tolerantly (a text that does not lex becomes one
  // unparsed item with the lexical error as its only diagnostic), collects
  // macro definitions, analyses and resolves against `index`, and lints.
  // Never fails.
  static Document build(std::optional<std::string> path, std::string text,
                        const analysis::WorkspaceIndex& index);

  // A view for position conversions; valid while the Document lives.
  convert::Positions positions() const { return convert::Positions(*text, line_index, protocol_lines); }
  // The scope keywords of the tokens matched (vlog_parser::pairs::analyze), once per
  // text; valid while the Document lives. Main thread only.
  const vlog_parser::pairs::ScopeAnalysis& scope_pairs() const;
  // vlog_semantic's hash_text of the text, once per text.
  std::uint64_t text_hash() const;
  // The line of the text's first lone "\r" (lone_crs::first_line), 0 when
  // it has none; once per text.
  std::uint32_t lone_cr_line() const;
};

// From this size on, a document is parsed and bound in parts on the
// workspace's pool, with its analysis, lint run and diagnostic conversion side
// by side. Below it, the pool saves less than it costs: a change of a 256 KB
// file published in 4.2 to 5.7 ms on one thread and 5.2 to 5.6 ms on the
// pool, one of 384 KB in 6.7 to 11.9 ms against 6.6 to 7.1 ms, one of 1 MB in
// 20 to 34 ms against 12 to 16 ms (bench_diagnostics, 8 threads).
inline constexpr std::size_t kPoolFromBytes = 384u << 10;

// Reads a file as the server reads every file from disk: a regular file
// (links followed) below 64 MiB holding valid UTF-8; none otherwise.
std::optional<std::string> read_file(const std::string& path);

// Two paths name the same file component by component: repeated separators
// and interior "." components do not matter; nothing is looked up on disk.
bool same_path(std::string_view a, std::string_view b);

// The last component of `path` that is neither empty nor ".": two paths
// that are the same component by component have the same one.
std::string_view last_component(std::string_view path);

// The scope notes for what a walk of the roots could not read: at most one
// for the folders and one for the `.gitignore` files, each with the count
// and the first few paths with their errors.
std::vector<std::string> walk_notes(const std::vector<tarvek_core::walk::Problem>& problems);

// One source as a collection found it: its text is shared with the source
// cache or the open document, not copied.
struct CollectedSource {
  std::string path;
  std::shared_ptr<const std::string> text;  // never null
  std::uint64_t hash = 0;                   // vlog_semantic's hash_text of the text
  // A header that the file list's sources include and the list does not
  // name: part of the project, but no source of its own.
  bool included_only = false;
  // A document open in the editor that neither the walk nor the file list
  // names: indexed while it is open, but not the project's own.
  bool open_only = false;
};

// The project's sources as one collection found them.
struct CollectedSources {
  // Each source with its text: the file list's order, then the headers its
  // files include that it does not name, in the order first reached; or the
  // walk's order. Then the open documents.
  std::vector<CollectedSource> sources;
  std::vector<std::string> include_dirs;  // the file list's +incdir+ directories, in order
  // Where a tool may be run from to build the project, which some search
  // for included files first: the roots, and the file list's folder.
  std::vector<std::string> working_folders;
  // The file list's files, in its order: the build compiles them as one unit.
  std::vector<std::string> compiled;
  // The file list's +define+ (and -D) macros, in order, as definitions
  // standing before the first source.
  std::vector<vlog_parser::defines::Define> defines;
  // Whether an option the file list skips may define macros besides.
  bool more_defines = false;
  // The files the file list names that are not there: the design compiles
  // them, but no one can read them.
  std::vector<tarvek_core::filelist::Missing> missing_files;
  // What of the project could not be used as configured: the file list's
  // warnings or failure, broken configuration files, what the walk could
  // not read and sources too large to read.
  std::vector<std::string> notes;
};

// The project's sources for a whole-project request: the collection's
// texts, shared with the source cache and the open documents rather than
// copied, and views of them as the index and the refactoring engine read
// them.
struct ProjectTexts {
  std::vector<CollectedSource> sources;
  std::vector<vlog_semantic::workspace::FileText> files;  // one per source, in the same order, with its hash
  std::vector<vlog_parser::defines::Define> predefined;   // the collection's defines
  bool more_predefined = false;                           // the collection's more_defines
  std::vector<std::string> include_dirs;                  // the collection's include directories
  std::vector<std::string> working_folders;               // the collection's working folders
  std::vector<std::string> compiled;                      // the collection's compile order
  std::vector<tarvek_core::filelist::Missing> missing_files;  // the collection's missing files
};

struct Workspace {
  settings::ClientSettings settings;
  std::vector<std::string> roots;  // paths, in the client's order
  candidates::Candidates candidates;
  includes::IncludeGraph includes;
  // The instantiation sites of each indexed file, as of the last rebuild.
  sites::Table sites;
  // Open documents by URI, compared byte by byte, iterated in URI order.
  std::map<std::string, Document, std::less<>> documents;

  // The index as of the last rebuild; valid until the next one.
  const analysis::WorkspaceIndex& index() const { return builder_.index(); }
  // What keeps it, which can tell the texts it was built over.
  const vlog_semantic::workspace::IndexBuilder& index_builder() const { return builder_; }

  // Builds the document of `text` (its path from the URI), the client's
  // version `version` of it, and stores it under `uri`, replacing the one
  // there.
  void set_document(std::string uri, std::string text, std::optional<std::int32_t> version = std::nullopt);
  // The document stored under exactly this URI; valid until it is replaced or closed.
  const Document* document(std::string_view uri) const;
  // Drops the document; false when none was open under the URI.
  bool close(std::string_view uri);
  // The URIs of the open documents, in URI order.
  std::vector<std::string> open_uris() const;
  // The client's version of each open document stored with one.
  protocol::OpenVersions open_versions() const;
  // The text of the first open document (URI order) whose path equals `path`
  // component by component, else the file read from disk.
  std::optional<std::string> text_of(std::string_view path) const;
  // The same text, shared rather than copied, with its hash: a closed file's
  // as the source cache keeps it, read again only when the file changed since.
  // Null when there is no text.
  source_cache::SourceCache::Text shared_text_of(std::string_view path) const;
  // The line of the first lone "\r" of the file at `path` as on disk, open
  // in the editor or not (lone_crs::first_line); 0 when it has none or
  // cannot be read. Its text is kept as `shared_text_of` keeps a closed
  // file's, and looked through once per text read.
  std::uint32_t disk_lone_cr_line(std::string_view path) const;
  // The tolerant parse of `text` (not null), the text of the file at `path`,
  // made once per text object and kept for the next requests while the
  // parses kept stay small.
  std::shared_ptr<const parse_cache::ParsedText> parsed(const std::string& path,
                                                        std::shared_ptr<const std::string> text) const;
  // The instantiation plan of module `name` declared in `text`, the text of
  // the file at `path` with hash `text_hash`, made once per text and kept
  // (plan_cache::PlanCache::plan). Valid until the next call.
  const plan_cache::Plan& instantiation_plan(std::string_view path, std::string_view text,
                                             std::uint64_t text_hash, std::string_view name) const;

  // --- Sources and the index built from them (sources.cpp).

  // The file list in force: the "filelist" setting (relative to the first
  // root), else the first configuration file of a root that names one.
  std::optional<std::string> filelist_path() const;
  // The Verilog files of the project without a file list: a walk of the
  // roots, or the files beside the open documents when there are none.
  // Sorted by path, each once.
  std::vector<std::string> default_files() const;
  // Every source with its text (open documents' texts win over the disk),
  // the include directories and the notes. With a file list, the headers its
  // files include, resolved as the include graph resolves them, are sources.
  // Reads from disk only the files whose size or modification time changed
  // since the last call, or that the client named as changed since.
  CollectedSources collect_sources() const;
  // The same sources as (path, text) pairs.
  std::vector<std::pair<std::string, std::string>> sources() const;
  // The same sources, their texts shared. While the walk is kept and the
  // open documents hold the same texts, the same object as last time.
  std::shared_ptr<const ProjectTexts> project_texts() const;

  // Has the next collection read the files at `paths` again whatever their
  // stamps say, as the client names them as changed: a file rewritten in
  // place with its size and modification time put back looks unchanged.
  void read_again(std::span<const std::string> paths);

  // Rebuilds the index, the candidates and the include graph from freshly
  // collected sources and re-resolves every open document against the new
  // index; returns the collection's notes. Files whose text did not change
  // since the last rebuild are not analysed again.
  std::vector<std::string> rebuild_index();
  // Files in the index, duplicates removed.
  // The project's own files in the index, duplicates removed: the headers
  // that only a file list's sources include are indexed but not counted.
  std::size_t indexed_files() const {
    return index().files.size() - std::min(included_only_, index().files.size());
  }

  // Whether a path names a regular file on disk, as the include search asks:
  // read from folder listings kept while the kernel reports no change in
  // them, none older than this call. Valid while the workspace lives; for
  // this thread only.
  includes::ExistsFn disk_files() const;
  // The index of names of the listings disk_files() reads, for a search
  // over many directives: ask it after disk_files(), which refreshes them.
  tarvek_core::include_search::Index& disk_index() const { return *folder_files_; }

  // The threads that work shared out per file or per task runs on: one per
  // processor this process may use, the main thread counted; started on first
  // use.
  support::WorkerPool& pool() const;
  // The refactoring engine's cache: what it made of unchanged files, and
  // what its scopes read of the project as project_texts() last handed it
  // out (the pastes of each file, the macros that paste, the words of every
  // text, ...), so that no request over an unchanged project reads that
  // again. Every request that reads the project through a scope uses it
  // (rename_support::project_of); what was read of the project is dropped
  // as soon as a document, a file on disk, the file list or a setting
  // changes. Main thread only.
  vlog_refactor::scope::Cache& engine_cache() const { return *engine_cache_; }
  // What the formatter's look-up of disputed macros keeps of the index and
  // of the headers outside it (disputed_macros.cpp): null until first asked.
  struct DisputedKept;
  std::shared_ptr<DisputedKept>& disputed_kept() const { return disputed_kept_; }

  // Documents of this many bytes or more are analysed, linted and converted
  // on the pool; the answers are the same either way.
  std::size_t pool_from_bytes = kPoolFromBytes;

 private:
  vlog_semantic::workspace::IndexBuilder builder_;
  candidates::Updater candidates_updater_;
  std::size_t included_only_ = 0;  // sources of the last rebuild that are included only
  mutable std::unique_ptr<support::WorkerPool> pool_;
  // What a collection found on disk, before the open documents are added.
  struct DiskSources {
    CollectedSources collected;
    std::vector<std::string> left_out;  // too large to read
  };
  DiskSources collect_disk_sources() const;
  // Whether `walked_` still stands, after looking up the files no watch sees.
  bool walk_stands() const;
  // `again`: when the walk could not be kept, walk once more now that its
  // folders are watched.
  DiskSources read_disk_sources(bool again = true) const;

  // What collect_sources() last read from disk.
  mutable source_cache::SourceCache source_cache_;
  // The listings of the folders include directives were looked for in.
  std::shared_ptr<tarvek_core::folder_files::FolderFiles> folder_files_ =
      std::make_shared<tarvek_core::folder_files::FolderFiles>();
  // The last walk of the roots with its texts, kept while the kernel reports
  // no change under the walked folders: a request then neither walks nor
  // stats the project. The files no watch sees change are looked up each time.
  mutable walk_watch::WalkWatch walk_watch_;
  mutable std::optional<DiskSources> walked_;
  mutable std::vector<std::size_t> unwatched_;   // sources of `walked_`
  mutable std::uint64_t walked_generation_ = 0;  // counts changes of `walked_`
  // The headers the last reading of a file list found its sources include.
  mutable std::vector<std::string> list_headers_;
  // The project texts last handed out over the kept walk, with the open
  // documents' paths and texts they hold.
  struct KeptTexts {
    std::uint64_t generation = 0;
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> documents;
    std::shared_ptr<const ProjectTexts> texts;
  };
  mutable std::optional<KeptTexts> kept_texts_;
  // Not a member itself, so that the workspace moves.
  std::unique_ptr<vlog_refactor::scope::Cache> engine_cache_ =
      std::make_unique<vlog_refactor::scope::Cache>();
  mutable std::shared_ptr<DisputedKept> disputed_kept_;
  mutable parse_cache::ParseCache parses_;
  mutable plan_cache::PlanCache plans_;
  // disk_lone_cr_line's answer for each path asked, with the text it was
  // found in while the source cache keeps that text.
  struct DiskLoneCr {
    std::weak_ptr<const std::string> text;
    std::uint32_t line = 0;
  };
  mutable std::map<std::string, DiskLoneCr, std::less<>> disk_lone_crs_;
};

}  // namespace tarvek_server::state
