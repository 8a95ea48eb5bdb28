#pragma once

// The instantiation sites of every indexed file, kept with the index so that
// code lenses and incoming calls count them without reading or parsing any
// file: each file's sites are taken from the tree the index builds anyway,
// and only when the file is analysed again.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarvek_server/protocol/convert.h"
#include "vlog_parser/tree/ast.h"

namespace tarvek_server::sites {

using vlog_parser::span::TextRange;

// A module declaration that instantiates at least one module.
struct Caller {
  std::string name;           // as declared, never empty
  TextRange range;            // the whole declaration: tells two callers apart
  convert::Range item_range;  // the declaration, or its name when the declaration does not hold it
  convert::Range selection;   // the name
};

// One instantiation inside a module declaration.
struct Site {
  // As written, package parts joined by "::"; for a macro invoked as an item
  // or as the module's name, which may write an instance, the invocation's
  // backtick and name.
  std::string module;
  std::uint32_t caller = 0;  // index into FileSites::callers
  convert::Range range;      // the module's name at the instantiation (the macro's, for a macro)
};

// The sites of one text. Instantiations outside every module declaration,
// and inside declarations without a name, have none.
struct FileSites {
  std::vector<Caller> callers;  // in order of their first site
  std::vector<Site> sites;      // in text order
};

// The sites of a parsed file; positions are converted over the tree's own
// text, whose line tables are built only when the file has a site. 3.7 us for
// 8 KB with 40 instantiations (bench_hierarchy BM_SitesOfFile, release build).
FileSites sites_of(const vlog_parser::ast::SourceFile& file);
// The same, converting with `positions`, which must view the tree's text.
FileSites sites_of(const vlog_parser::ast::SourceFile& file, const convert::Positions& positions);

// The sites of every file of the index, by path.
class Table {
 public:
  void put(std::string path, FileSites sites);
  // Forgets every file not among `paths`.
  void keep_only(std::span<const std::string> paths);
  // Null when the file has no entry; valid until the next put or keep_only.
  const FileSites* find(std::string_view path) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, FileSites, Hash, std::equal_to<>> files_;
};

}  // namespace tarvek_server::sites
