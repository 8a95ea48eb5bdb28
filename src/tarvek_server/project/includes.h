#pragma once

// Include directives found by the one reading of macro text (files are
// parsed alone, so the parser never follows them), their resolution to
// files, and the include graph of the indexed sources.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/worker_pool.h"
#include "tarvek_core/include_search.h"
#include "tarvek_core/path.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/results.h"
#include "vlog_parser/lexer/span.h"

namespace tarvek_server::includes {

// One include directive: "`include" then a file name in quotes or angle brackets.
struct Include {
  std::string spelling;                          // between the delimiters, as written; never empty
  vlog_parser::span::TextRange spelling_range;   // the spelling with both delimiters
  vlog_parser::span::TextRange directive_range;  // from the backtick to after the closing delimiter
  bool angle = false;                            // <name> rather than "name"
  // Whether it stands in the text of a `define: it is read where the macro
  // is invoked, beside the file that invokes it.
  bool in_define = false;

  friend bool operator==(const Include&, const Include&) = default;
};

// The include directives of a text as a compiler's preprocessor meets them
// (the one reading of macro text): anywhere on a line, several on one,
// none inside a string or a comment; conditional compilation is not
// considered. `named_by_macro`, when given, receives the directives whose
// file is named through a macro ("`include `DEFS"), from the backtick to
// the macro's end, which no scan can resolve.
std::vector<Include> scan(std::string_view text,
                          std::vector<vlog_parser::span::TextRange>* named_by_macro = nullptr);

// The path normalised lexically ("." dropped, ".." removing the component
// before it, kept at the start of a relative path); nothing is looked up.
std::string normalize(std::string_view path);

// Orders paths component by component; transparent, so views look up strings.
struct PathLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return tarvek_core::path::less(a, b); }
};
using PathSet = std::set<std::string, PathLess>;

// Whether a candidate path counts as an existing file.
using ExistsFn = std::function<bool(const std::string&)>;

// An existing regular file (symbolic links followed).
bool file_exists(const std::string& path);

// A source of the project: its path and its text, both borrowed.
struct Source {
  std::string_view path;
  std::string_view text;
};

// Where the graph looks for included files besides the including file's
// folder.
struct SearchFolders {
  std::vector<std::string> include_dirs;     // the build's +incdir+ folders, in order
  std::vector<std::string> working_folders;  // the folders a tool may be run from
};

// The indexed files, their resolved include edges and their case-folded
// names, as of the last index rebuild. Rebuilt whole, never changed.
class IncludeGraph {
 public:
  IncludeGraph() = default;

  // The graph of `sources` (a repeated path counts once, its first text):
  // every source's directives resolved with `exists` by the one include
  // search (tarvek_core::include_search), each directive form once, and
  // looked up in `index` when given (it must know the files `exists`
  // accepts). With a pool the texts are scanned side by side.
  static IncludeGraph build(SearchFolders folders, std::span<const Source> sources,
                            const ExistsFn& exists = file_exists, support::WorkerPool* pool = nullptr,
                            tarvek_core::include_search::Index* index = nullptr);

  const std::vector<std::string>& include_dirs() const { return folders_.include_dirs; }
  const std::vector<std::string>& working_folders() const { return folders_.working_folders; }
  const PathSet& indexed() const { return indexed_; }
  // Every file each directive of an indexed source may name, in directive
  // order, the one most tools take first; null when none of its directives
  // resolved. Valid while the graph lives.
  const std::vector<std::string>* edges_of(std::string_view path) const;

  // `path` itself when indexed; else the one indexed path that differs from
  // it only in letter case, when exactly one does; else `path`.
  std::string as_the_index_spells_it(std::string_view path) const;

  // Every file an include may name under the test `exists`, as the one
  // include search finds them (beside `includer` for a quoted name, along
  // the include directories, in the working folders; an absolute spelling
  // alone), each spelled as the index spells it: the one most tools take
  // first, two or more where tools disagree.
  std::vector<std::string> candidates(std::optional<std::string_view> includer, const Include& include,
                                      const ExistsFn& exists) const;
  // As above, asked of `search`, a search over this graph's folders (made
  // by `search_with`) that resolves each directive form once and looks
  // names up in its index: for a caller asking about every directive.
  std::vector<std::string> candidates(std::optional<std::string_view> includer, const Include& include,
                                      const ExistsFn& exists,
                                      tarvek_core::include_search::Search& search) const;
  // A search over this graph's folders looking names up in `index`, which
  // must outlive it, as must the graph.
  tarvek_core::include_search::Search search_with(tarvek_core::include_search::Index& index) const;
  // The first of them, the file most tools take.
  std::optional<std::string> resolve_as_if(std::optional<std::string_view> includer, const Include& include,
                                           const ExistsFn& exists) const;

 private:
  SearchFolders folders_;
  std::map<std::string, std::vector<std::string>, PathLess> edges_;
  PathSet indexed_;
  std::unordered_map<std::string, std::optional<std::string>> folded_;  // none: ambiguous
};

struct ResolvedInclude {
  Include include;
  std::vector<std::string> paths;  // every file it may name, the one most tools take first; never empty
};

// The directives of a document's current text that resolve under `exists`,
// in text order; `document_path` is the includer (none for an unsaved
// buffer). With `search` (IncludeGraph::search_with), each looked up in its
// index.
std::vector<ResolvedInclude> resolved(const IncludeGraph& graph,
                                      std::optional<std::string_view> document_path, std::string_view text,
                                      const ExistsFn& exists = file_exists,
                                      tarvek_core::include_search::Search* search = nullptr);

// The links of resolved directives: each spelling's range (delimiters
// included) to the URI of the file most tools take, with its path as
// tooltip; a path without a URI gives no link.
std::vector<protocol::DocumentLink> document_links(const std::vector<ResolvedInclude>& resolved,
                                                   const convert::Positions& positions);

// Every file the document may include directly or through a chain of
// includes (following the graph's edges); the document itself only through
// a cycle.
PathSet reachable_from(const IncludeGraph& graph, std::optional<std::string_view> document_path,
                       std::string_view text, const ExistsFn& exists = file_exists);

}  // namespace tarvek_server::includes
