/*
 * Turns a set of texts into one index and answers name queries over it. Building runs in file
 * order: each text is analysed, its path and define table take the next slot, and its definitions
 * then go into the maps through the routines of index_edit. The queries only read those maps and
 * hand back pointers and views into them, so a result dies with the next change to the index.
 * Searches gather every match first and order afterwards. parse_and_collect stands apart from the
 * index: it lexes one text once and feeds the same tokens to the define collector and the parser.
 */
#include "vlog_semantic/workspace.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/index_edit.h"

namespace vlog_semantic::workspace {

namespace {

// Orders search results: name, then container (none first), file, position.
bool symbol_before(const WorkspaceSymbol& a, const WorkspaceSymbol& b) {
  if (const int c = a.name.compare(b.name); c != 0) return c < 0;
  if (a.container != b.container) {
    // The two differ, so if either is absent exactly one is, and that one goes first.
    if (!a.container || !b.container) return !a.container;
    return *a.container < *b.container;
  }
  // File ids are given out in path order, so comparing the numbers orders by path.
  if (a.def->file != b.def->file) return index(a.def->file) < index(b.def->file);
  return a.def->name_range.start < b.def->name_range.start;
}

// The results view the map's keys and point at its list elements; nothing is copied. An empty
// query matches every name.
void add_matches(std::vector<WorkspaceSymbol>& out, const DefMap& map, std::string_view query,
                 std::optional<std::string_view> container) {
  for (const auto& [name, list] : map) {
    if (!contains_ignore_ascii_case(name, query)) continue;
    for (const Def& d : list) out.push_back(WorkspaceSymbol{name, &d, container});
  }
}

// Touches only A to Z: 'Q' is 81, and 81 - 65 + 97 gives 113, 'q'. Bytes of multi-byte UTF-8
// characters pass unchanged, whatever the locale.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

WorkspaceIndex WorkspaceIndex::build(std::span<const FileText> files) {
  WorkspaceIndex index;
  const std::vector<FileText> ordered = edit::ordered_files(files);
  index.files.reserve(ordered.size());
  index.defines.reserve(ordered.size());
  for (const FileText& f : ordered) {
    // The count before the path is appended is the id, so the first file gets 0. One path and one
    // table are pushed per file, even an empty table, which keeps both vectors in step.
    const FileId id{static_cast<std::uint32_t>(index.files.size())};
    index.files.emplace_back(f.path);
    auto [semantics, table] = edit::analyse_text(f.text);
    index.defines.push_back(std::move(table));
    index.add_file(id, semantics);
  }
  return index;
}

void WorkspaceIndex::add_file(FileId file, const Semantics& semantics) {
  edit::index_file(*this, file, semantics, nullptr);
}

void WorkspaceIndex::add_members(FileId file, const Semantics& semantics, const model::Symbol& container) {
  edit::index_members(*this, file, semantics, container, nullptr);
}

std::vector<std::pair<FileId, const Define*>> WorkspaceIndex::find_define(std::string_view name) const {
  std::vector<std::pair<FileId, const Define*>> out;
  for (std::uint32_t i = 0; i < defines.size(); ++i) {
    for (const Define& d : defines[i]) {
      // Tables hold `undef records too; they are passed over here.
      if (!d.undef && d.name == name) out.emplace_back(FileId{i}, &d);
    }
  }
  return out;
}

const std::vector<Def>* WorkspaceIndex::member(std::string_view container, std::string_view name) const {
  auto outer = members.find(container);
  if (outer == members.end()) return nullptr;
  auto inner = outer->second.find(name);
  return inner == outer->second.end() ? nullptr : &inner->second;
}

const std::vector<Export>* WorkspaceIndex::exports_of(std::string_view package) const {
  auto it = exports.find(package);
  return it == exports.end() ? nullptr : &it->second;
}

// From the exported package outward, each exporter once, so that chains
// of any length and cycles end.
std::vector<std::string_view> WorkspaceIndex::exporters(std::string_view package,
                                                        std::string_view name) const {
  // Per package exported from, the packages that pass the name on from it.
  std::unordered_map<std::string_view, std::vector<std::string_view>> passed_by;
  // Turns the map round, from exporter to exported package. If A exports B::* and B exports C::x,
  // then B leads to A and C leads to B, so asking for x of C reaches B, then A. Asking for y of C
  // finds no way out of C and gives an empty list.
  for (const auto& [exporter, list] : exports) {
    for (const Export& e : list) {
      if (!e.item || *e.item == name) passed_by[e.package].push_back(exporter);
    }
  }
  std::vector<std::string_view> reached{package};  // in the order reached
  std::unordered_set<std::string_view> seen{package};
  // The list is also the work queue and grows inside the loop. It is walked by position because
  // push_back may move its elements and invalidate iterators.
  for (std::size_t k = 0; k < reached.size(); ++k) {
    const auto next = passed_by.find(reached[k]);
    if (next == passed_by.end()) continue;
    for (const std::string_view exporter : next->second) {
      if (seen.insert(exporter).second) reached.push_back(exporter);
    }
  }
  // The first entry is the package asked about, which is not its own exporter, even in a cycle.
  std::vector<std::string_view> out(reached.begin() + 1, reached.end());
  std::sort(out.begin(), out.end());
  return out;
}

// With a limit, only the first `limit` are ordered: the empty query over
// 5,000 synthetic files (420,000 definitions) takes 85 ms for 256 results
// instead of 0.6 s for all of them (release build, busy machine).
std::vector<WorkspaceSymbol> WorkspaceIndex::workspace_symbols(std::string_view query,
                                                               std::size_t limit) const {
  std::vector<WorkspaceSymbol> out;
  add_matches(out, defs, query, std::nullopt);
  for (const auto& [container, names] : members) add_matches(out, names, query, container);
  // The default limit is the largest size_t, so a call without one ends here.
  if (out.size() <= limit) {
    std::stable_sort(out.begin(), out.end(), symbol_before);
    return out;
  }
  // The stable order: of equal symbols, the one found first.
  std::vector<std::uint32_t> order(out.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // partial_sort is not stable, so equal symbols are told apart by their position in `out`. Both
  // branches then agree on the order.
  const auto before = [&out](std::uint32_t a, std::uint32_t b) {
    if (symbol_before(out[a], out[b])) return true;
    return !symbol_before(out[b], out[a]) && a < b;
  };
  // More than `limit` matches exist here, so the middle iterator is in range. A limit of 0 gives
  // an empty result.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(limit), order.end(), before);
  std::vector<WorkspaceSymbol> first;
  first.reserve(limit);
  for (std::size_t i = 0; i < limit; ++i) first.push_back(out[order[i]]);
  return first;
}

std::pair<vlog_parser::ast::SourceFile, DefineTable> parse_and_collect(std::string_view text) {
  return parse_and_collect(text, TokensFn());
}

std::pair<vlog_parser::ast::SourceFile, DefineTable> parse_and_collect(std::string_view text,
                                                                       const TokensFn& on_tokens) {
  // Lexing runs on this copy, not on the caller's text. Moving the shared pointer later leaves the
  // string at the same address.
  auto owned = std::make_shared<const std::string>(text);
  auto tokens = vlog_parser::lexer::tokenize(*owned);
  // The callback also runs when lexing failed, with null, before either parse starts.
  if (on_tokens) on_tokens(tokens.ok() ? &tokens.value() : nullptr);
  if (!tokens.ok()) return {vlog_parser::parse_source_tolerant(std::move(owned)).file, DefineTable{}};
  // Must come before the parse below, which moves `owned` away and leaves it null.
  DefineTable table = vlog_parser::defines::collect_defines(tokens->tokens(), *owned);
  return {vlog_parser::parser::parse_tolerant(tokens.value(), std::move(owned)).file, std::move(table)};
}

bool contains_ignore_ascii_case(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  // Adding on the left avoids an unsigned subtraction. An empty needle matches at once, even in an
  // empty haystack.
  for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size() && fold(haystack[at + i]) == fold(needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

}  // namespace vlog_semantic::workspace
