/*
 * Finds the `include directives of a text, resolves each to the files it may name, and keeps the
 * results for a whole project as a graph. A build collects the paths, folds their letter case,
 * scans the texts, possibly on a pool, and then resolves what was found into edges keyed by the
 * including path. Queries about a document scan its current text afresh and take from the graph
 * its search folders, the spelling of its paths and, when following chains, its edges.
 */
#include "tarvek_server/project/includes.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>

#include "support/unicode.h"
#include "tarvek_core/fs.h"
#include "tarvek_core/include_search.h"
#include "tarvek_server/protocol/uri.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/macro_text.h"

namespace tarvek_server::includes {

namespace {

namespace path = tarvek_core::path;
using vlog_parser::macro_text::MacroItem;
using vlog_parser::span::TextRange;

constexpr std::string_view kDirective = "`include";

// A TextRange holds 32-bit offsets, so a text must stay under 4 GiB for its ranges to be exact.
std::uint32_t u32(std::size_t n) { return static_cast<std::uint32_t>(n); }

// The directive whose word ends at `after`: its file name in quotes or
// angle brackets on the same line, or none.
std::optional<Include> named_file(std::string_view text, std::size_t backtick, std::size_t after,
                                  std::size_t line_end) {
  // Cutting the text at the line's end keeps an unclosed quote from pairing with one on a later
  // line.
  const std::string_view rest = text.substr(after, line_end - after);
  const std::string_view name = support::trim_start(rest);
  if (name.empty() || (name.front() != '"' && name.front() != '<')) return std::nullopt;
  const bool angle = name.front() == '<';
  // The search starts at 1 to pass the opening delimiter. A closing one found at 1 means an empty
  // name, which is refused so that a spelling is never empty.
  const std::size_t close = name.find(angle ? '>' : '"', 1);
  if (close == std::string_view::npos || close == 1) return std::nullopt;
  // Only leading blanks were trimmed, so the difference in size is the number skipped. For
  // `include "a.v" at offset 0, `after` is 8, one blank puts `open` at 9 and `close` is 4: the
  // spelling is a.v, its range 9 to 14 and the directive's 0 to 14.
  const std::size_t open = after + (rest.size() - name.size());
  return Include{std::string(name.substr(1, close - 1)),
                 {u32(open), u32(open + close + 1)},
                 {u32(backtick), u32(open + close + 1)},
                 angle};
}

// Lower case in the Unicode sense (simple mappings), for valid UTF-8 only.
std::string fold_case(std::string_view text) {
  // Made once, on the first call, and kept for the life of the process. If the system has no such
  // locale the handle is null, and letters outside ASCII then keep their case.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const support::DecodedChar c = support::decode_utf8(text, i);
    char32_t lower = c.code_point;
    if (lower < 0x80) {
      if (lower >= 'A' && lower <= 'Z') lower += 'a' - 'A';
    } else if (utf8 != locale_t{}) {
      lower = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(lower), utf8));
    }
    support::append_utf8(out, lower);
    i += c.length;
  }
  return out;
}

}  // namespace

// Every index rebuild scans the whole project: a text that never spells the
// directive is passed over at once, and the reading stops past the last
// place that does.
std::vector<Include> scan(std::string_view text, std::vector<vlog_parser::span::TextRange>* named_by_macro) {
  std::vector<Include> out;
  // Forward finds, as rfind compares at every byte.
  std::size_t last = text.find(kDirective);
  // Leaves `named_by_macro` untouched as well, since a directive naming a macro has to spell the
  // same word.
  if (last == std::string_view::npos) return out;
  // Hits inside comments and strings count here too. That only makes the reading run further, as
  // the macro reader decides below what is a directive.
  for (std::size_t at = last; at != std::string_view::npos; at = text.find(kDirective, at + 1)) last = at;
  vlog_parser::macro_text::MacroText reading(text);
  for (std::optional<MacroItem> item = reading.next(); item && item->start <= last; item = reading.next()) {
    if (item->kind != MacroItem::Kind::Directive || item->word != "include") continue;
    if (auto include = named_file(text, item->start, item->end, item->line_end)) {
      include->in_define = item->in_define;
      out.push_back(std::move(*include));
      continue;
    }
    const std::string_view rest = text.substr(item->end, item->line_end - item->end);
    const std::string_view name = support::trim_start(rest);
    // A name that is neither delimited nor a macro is dropped, and so are macro names when the
    // caller gave no vector for them.
    if (named_by_macro == nullptr || !name.starts_with('`')) continue;
    const std::size_t at = item->end + (rest.size() - name.size());
    const std::size_t word = vlog_parser::token::identifier_end(text, at + 1);
    // A lone backtick, or one before a word that is itself a directive name, invokes no macro that
    // could name a file.
    if (word == at + 1 || vlog_parser::lexer::is_directive_name(text.substr(at + 1, word - at - 1))) continue;
    // The extent is measured on the rest of the text, not on the line, so the range may end on a
    // later line than the directive.
    const std::size_t end = at + vlog_parser::macro_text::invocation_extent(text.substr(at)).size();
    named_by_macro->push_back({u32(item->start), u32(end)});
  }
  return out;
}

std::string normalize(std::string_view p) { return path::normalize(p); }

// A FIFO or a device named like an include file is no file the server could read.
bool file_exists(const std::string& p) {
  return tarvek_core::fs::kind_of(p) == tarvek_core::fs::Kind::regular;
}

namespace {

// A scan takes a few microseconds a file: a task handed out per file would
// spend as long again taking it from the pool.
constexpr std::size_t kSourcesPerTask = 32;

}  // namespace

// The passes depend on their order: the case-folded table must be complete before the first target
// is resolved, because as_the_index_spells_it reads it. The graph copies the paths it keeps, so
// the sources need to live only until the return.
IncludeGraph IncludeGraph::build(SearchFolders folders, std::span<const Source> sources,
                                 const ExistsFn& exists, support::WorkerPool* pool,
                                 tarvek_core::include_search::Index* index) {
  IncludeGraph graph;
  graph.folders_ = std::move(folders);
  std::vector<const Source*> distinct;
  // Sources come in path order but for a file list's and the open documents:
  // hinted at the end, most insertions take one comparison, not a dozen
  // (5,000 files: about 6 ms to 1 ms, BM_RebuildIndexAfterSave in bench/workspace_save_bench.cpp).
  for (const Source& source : sources) {
    // emplace_hint does not tell whether it inserted, so growth of the set does. A repeated path
    // leaves the size as it was and its later text is ignored.
    const std::size_t before = graph.indexed_.size();
    graph.indexed_.emplace_hint(graph.indexed_.end(), source.path);
    if (graph.indexed_.size() != before) distinct.push_back(&source);
  }
  for (const std::string& p : graph.indexed_) {
    // fold_case takes valid UTF-8 only, so a path in other bytes can be found by its exact
    // spelling alone.
    if (!support::is_valid_utf8(p)) continue;
    auto [it, added] = graph.folded_.try_emplace(fold_case(p), p);
    // With Top.v and top.v both indexed, the second finds the entry for top.v taken and empties
    // it. It stays empty for a third such name, which marks the folded name as ambiguous.
    if (!added) it->second.reset();
  }
  // Scanning reads every text (40 MB for 5,000 files); resolving looks at
  // the graph and the disk, so it stays on this thread, each directive form
  // once.
  std::vector<std::vector<Include>> found(distinct.size());
  // Each call writes only the slot of its own index in a vector sized beforehand, so the tasks
  // need no lock and the results stand in source order whichever task ends first.
  support::for_each_in_runs(pool, distinct.size(), kSourcesPerTask,
                            [&](std::size_t i) { found[i] = scan(distinct[i]->text); });
  // The folders are read from the graph because the `folders` argument has been moved from.
  tarvek_core::include_search::Search search({graph.folders_.include_dirs, graph.folders_.working_folders},
                                             index);
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const Source* source = distinct[i];
    std::vector<std::string> targets;
    // A file named by two directives is listed twice here; reachable_from drops such repeats when
    // it walks the edges.
    for (const Include& include : found[i]) {
      for (const std::string& target :
           search.candidates(source->path, include.spelling, include.angle, exists))
        targets.push_back(graph.as_the_index_spells_it(target));
    }
    // A source without targets gets no entry, which is what lets edges_of answer null instead of
    // an empty list.
    if (!targets.empty()) graph.edges_.emplace(source->path, std::move(targets));
  }
  return graph;
}

// The path has to be spelled as the index spells it, since letter case is not folded here. Null
// also stands for a path that is not indexed at all.
const std::vector<std::string>* IncludeGraph::edges_of(std::string_view p) const {
  const auto it = edges_.find(p);
  return it == edges_.end() ? nullptr : &it->second;
}

std::string IncludeGraph::as_the_index_spells_it(std::string_view p) const {
  // The exact match comes first, so Top.v and top.v each still give themselves although their
  // folded name is ambiguous.
  if (indexed_.contains(p) || !support::is_valid_utf8(p)) return std::string(p);
  const auto it = folded_.find(fold_case(p));
  // With only rtl/Defs.vh indexed, rtl/defs.vh becomes rtl/Defs.vh. If rtl/DEFS.vh is indexed too,
  // the entry is empty and the path comes back as it was asked.
  if (it == folded_.end() || !it->second) return std::string(p);
  return *it->second;
}

std::vector<std::string> IncludeGraph::candidates(std::optional<std::string_view> includer,
                                                  const Include& include, const ExistsFn& exists) const {
  std::vector<std::string> out = tarvek_core::include_search::candidates(
      includer, include.spelling, include.angle, {folders_.include_dirs, folders_.working_folders}, exists);
  // Respelling in place keeps the order, so the first path is still the one most tools take.
  for (std::string& p : out) p = as_the_index_spells_it(p);
  return out;
}

std::vector<std::string> IncludeGraph::candidates(std::optional<std::string_view> includer,
                                                  const Include& include, const ExistsFn& exists,
                                                  tarvek_core::include_search::Search& search) const {
  std::vector<std::string> out = search.candidates(includer, include.spelling, include.angle, exists);
  for (std::string& p : out) p = as_the_index_spells_it(p);
  return out;
}

tarvek_core::include_search::Search IncludeGraph::search_with(
    tarvek_core::include_search::Index& index) const {
  return tarvek_core::include_search::Search({folders_.include_dirs, folders_.working_folders}, &index);
}

std::optional<std::string> IncludeGraph::resolve_as_if(std::optional<std::string_view> includer,
                                                       const Include& include, const ExistsFn& exists) const {
  std::vector<std::string> found = candidates(includer, include, exists);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<ResolvedInclude> resolved(const IncludeGraph& graph,
                                      std::optional<std::string_view> document_path, std::string_view text,
                                      const ExistsFn& exists, tarvek_core::include_search::Search* search) {
  std::vector<ResolvedInclude> out;
  // The vector returned by scan lives until the loop ends, so its elements can be moved into the
  // result.
  for (Include& include : scan(text)) {
    std::vector<std::string> paths = search ? graph.candidates(document_path, include, exists, *search)
                                            : graph.candidates(document_path, include, exists);
    // Leaving out unresolved directives keeps `paths` from being empty, which document_links
    // relies on when it takes the front.
    if (!paths.empty()) out.push_back({std::move(include), std::move(paths)});
  }
  return out;
}

std::vector<protocol::DocumentLink> document_links(const std::vector<ResolvedInclude>& resolved,
                                                   const convert::Positions& positions) {
  std::vector<protocol::DocumentLink> out;
  for (const ResolvedInclude& r : resolved) {
    std::optional<std::string> target = uri::path_to_uri(r.paths.front());
    if (!target) continue;
    const vlog_parser::span::TextRange range = r.include.spelling_range;
    out.push_back({positions.range(range), std::move(*target), r.paths.front()});
  }
  return out;
}

// A depth-first walk with its own stack. The first step comes from `text`, so unsaved edits count,
// while later steps follow the edges as of the last build.
PathSet reachable_from(const IncludeGraph& graph, std::optional<std::string_view> document_path,
                       std::string_view text, const ExistsFn& exists) {
  std::vector<std::string> stack;
  for (ResolvedInclude& r : resolved(graph, document_path, text, exists)) {
    for (std::string& p : r.paths) stack.push_back(std::move(p));
  }
  PathSet reached;
  while (!stack.empty()) {
    std::string next = std::move(stack.back());
    stack.pop_back();
    // Looked up before the insertion, which moves `next` away.
    const std::vector<std::string>* edges = graph.edges_of(next);
    // A path already reached is not expanded again, which ends cycles. If a includes b and b
    // includes a, starting from a reaches b, then a, then meets b again and stops with both in the
    // set.
    if (!reached.insert(std::move(next)).second) continue;
    if (edges != nullptr) stack.insert(stack.end(), edges->begin(), edges->end());
  }
  return reached;
}

}  // namespace tarvek_server::includes
