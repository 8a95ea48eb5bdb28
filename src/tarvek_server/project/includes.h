#pragma once

// Include directives found by a line scan (files are parsed alone, so the
// parser never follows them), their resolution to files, and the include
// graph of the indexed sources.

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

  friend bool operator==(const Include&, const Include&) = default;
};

// The directives that begin a line (after white space), at most one per line,
// in text order. Comments, strings and conditional compilation are not
// considered, and a file name given by a macro use is not found.
std::vector<Include> scan(std::string_view text);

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

// The indexed files, their resolved include edges and their case-folded
// names, as of the last index rebuild. Rebuilt whole, never changed.
class IncludeGraph {
 public:
  IncludeGraph() = default;

  // The graph of `sources` (a repeated path counts once, its first text):
  // every source's directives resolved with `exists` against the include
  // directories, in the file list's order. With a pool the texts are
  // scanned side by side.
  static IncludeGraph build(std::vector<std::string> include_dirs, std::span<const Source> sources,
                            const ExistsFn& exists = file_exists, support::WorkerPool* pool = nullptr);

  const std::vector<std::string>& include_dirs() const { return include_dirs_; }
  const PathSet& indexed() const { return indexed_; }
  // The resolved includes of an indexed source in directive order; null when
  // none of its directives resolved. Valid while the graph lives.
  const std::vector<std::string>* edges_of(std::string_view path) const;

  // `path` itself when indexed; else the one indexed path that differs from
  // it only in letter case, when exactly one does; else `path`.
  std::string as_the_index_spells_it(std::string_view path) const;

  // The file an include names under the test `exists`: an absolute spelling
  // as it is (nothing else tried); else a quoted one beside `includer`, then
  // along the include directories. The first candidate that exists wins and
  // is normalised and spelled as the index spells it.
  std::optional<std::string> resolve_as_if(std::optional<std::string_view> includer, const Include& include,
                                           const ExistsFn& exists) const;
  std::optional<std::string> resolve(std::optional<std::string_view> includer, const Include& include) const;

 private:
  std::vector<std::string> include_dirs_;
  std::map<std::string, std::vector<std::string>, PathLess> edges_;
  PathSet indexed_;
  std::unordered_map<std::string, std::optional<std::string>> folded_;  // none: ambiguous
};

struct ResolvedInclude {
  Include include;
  std::string path;
};

// The directives of a document's current text that resolve, in text order;
// `document_path` is the includer (none for an unsaved buffer).
std::vector<ResolvedInclude> resolved(const IncludeGraph& graph,
                                      std::optional<std::string_view> document_path, std::string_view text);

// The links of resolved directives: each spelling's range (delimiters
// included) to its file's URI, with the path as tooltip; a path without a
// URI gives no link.
std::vector<protocol::DocumentLink> document_links(const std::vector<ResolvedInclude>& resolved,
                                                   const convert::Positions& positions);

// Every file the document includes directly or through a chain of includes
// (following the graph's edges); the document itself only through a cycle.
PathSet reachable_from(const IncludeGraph& graph, std::optional<std::string_view> document_path,
                       std::string_view text);

}  // namespace tarvek_server::includes
