#pragma once

// The cross-file index of a project: the indexed files, the macro definitions
// of each, the top-level modules, packages, types and classes of every file by
// name, and the members of those containers. It keeps only paths, names,
// ranges and define tables; no syntax tree or Semantics outlives the build.
// An index owns all it holds; once built it is only read, by any number of
// threads.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_semantic/semantics.h"

namespace vlog_semantic::workspace {

using vlog_parser::defines::Define;
using vlog_parser::defines::DefineTable;
using vlog_parser::span::TextRange;

// Index of a file in `WorkspaceIndex::files` (and `defines`).
enum class FileId : std::uint32_t {};
constexpr std::uint32_t index(FileId id) { return static_cast<std::uint32_t>(id); }

// One indexed definition.
struct Def {
  FileId file{};
  TextRange name_range;  // never empty
  model::SymbolKind kind = model::SymbolKind::Module;

  friend bool operator==(const Def&, const Def&) = default;
};

// Definitions by name, ordered byte-wise; each list in file order, then
// declaration order.
using DefMap = std::map<std::string, std::vector<Def>, std::less<>>;

// One package export as the index keeps it, under the exporting package: the
// package whose declarations it passes on and the item, absent for all of
// them. An export of `*::` is kept as one entry per import of its package.
struct Export {
  FileId file{};
  std::string package;
  std::optional<std::string> item;

  friend bool operator==(const Export&, const Export&) = default;
};

// Exports by exporting package, ordered byte-wise; each list in file order,
// then declaration order.
using ExportMap = std::map<std::string, std::vector<Export>, std::less<>>;

// One result of a symbol search; views into the index it came from and is
// valid while that index is neither changed nor destroyed.
struct WorkspaceSymbol {
  std::string_view name;
  const Def* def = nullptr;                   // never null
  std::optional<std::string_view> container;  // absent for a top-level definition
};

// One input file: its path (a POSIX byte string) and a view of its text.
struct FileText {
  std::string_view path;
  std::string_view text;
  // hash_text(text) when the caller has it already, so that it is not taken again.
  std::optional<std::uint64_t> hash = std::nullopt;
};

struct WorkspaceIndex {
  std::vector<std::string> files;    // index = FileId; ordered by path component by component
  std::vector<DefineTable> defines;  // index = FileId
  DefMap defs;                       // top-level modules, packages, types and classes
  std::map<std::string, DefMap, std::less<>> members;  // by container name, then member name
  ExportMap exports;                                   // package exports

  // The index of `files`: sorted by path, the first text of a path given twice
  // wins, each file parsed tolerantly and analysed once. Never fails; a file
  // that does not lex or parse contributes what the tolerant parser built.
  // The result refers to none of the texts.
  static WorkspaceIndex build(std::span<const FileText> files);

  // Indexes the top-level definitions of one analysed file and their members.
  // Used while building; `file` must already be listed in `files`.
  void add_file(FileId file, const Semantics& semantics);
  // Indexes the members of `container` (a symbol of `semantics`) admitted for
  // its kind, and the members of every class among them under that class.
  void add_members(FileId file, const Semantics& semantics, const model::Symbol& container);

  // Every `define (not `undef) of `name`, in file order, then directive order.
  // The pointers are valid while the index is unchanged.
  std::vector<std::pair<FileId, const Define*>> find_define(std::string_view name) const;

  // The definitions of member `name` of `container`; null when either is unknown.
  const std::vector<Def>* member(std::string_view container, std::string_view name) const;

  // The exports of the package `package`; null when it has none.
  const std::vector<Export>* exports_of(std::string_view package) const;
  // The packages whose exports pass on the declaration `name` of the package
  // `package`, directly or through other such packages, ordered byte-wise.
  // Views into the index, valid while it is unchanged.
  std::vector<std::string_view> exporters(std::string_view package, std::string_view name) const;

  // Every top-level definition and member whose name contains `query`,
  // ignoring ASCII case, ordered by name, container (none first), file and
  // name position; only the first `limit` of that order when more match.
  std::vector<WorkspaceSymbol> workspace_symbols(std::string_view query,
                                                 std::size_t limit = static_cast<std::size_t>(-1)) const;
};

// The syntax tree and the define table of one text, as the index builds them:
// on a lexical error the tolerant parse of the whole text and no defines.
// Parse diagnostics are dropped. The tree owns a copy of the text.
std::pair<vlog_parser::ast::SourceFile, DefineTable> parse_and_collect(std::string_view text);

// The tokens of a text as parse_and_collect lexes it; null when the text does
// not lex. Valid only during the call.
using TokensFn = std::function<void(const vlog_parser::lexer::TokenList*)>;

// parse_and_collect, also handing the tokens to `on_tokens` (when set), so
// that a caller that needs them does not lex the text a second time.
std::pair<vlog_parser::ast::SourceFile, DefineTable> parse_and_collect(std::string_view text,
                                                                       const TokensFn& on_tokens);

// Whether `needle` occurs in `haystack` when the ASCII letters of both are
// compared case-insensitively; every other byte compares exactly.
bool contains_ignore_ascii_case(std::string_view haystack, std::string_view needle);

}  // namespace vlog_semantic::workspace
