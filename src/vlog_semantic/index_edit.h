#pragma once

// Internal to the index: the steps that put one file's definitions into a
// WorkspaceIndex and take them out again, shared by the cold build and the
// incremental rebuild so that both give the same index.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_semantic/workspace.h"

namespace vlog_semantic::workspace::edit {

// A list of names packed into one string (each preceded by its length), so
// that the keys of thousands of files cost little more than their bytes.
class NameList {
 public:
  void push(std::string_view name);
  // Calls `f` with each name in order.
  template <typename F>
  void each(F&& f) const {
    for (std::size_t at = 0; at < packed_.size();) {
      std::uint32_t n = 0;
      std::memcpy(&n, packed_.data() + at, sizeof n);
      f(std::string_view(packed_).substr(at + sizeof n, n));
      at += sizeof n + n;
    }
  }
  void shrink() { packed_.shrink_to_fit(); }

 private:
  std::string packed_;
};

// The names under which one file's definitions were indexed (each at most
// once per file), kept so that the file can be taken out again.
struct FileKeys {
  NameList defs;
  NameList members;  // container and member name, alternately
  NameList exports;  // the packages that export something
};

// The files in index order: sorted stably by path, of equal paths the first.
std::vector<FileText> ordered_files(std::span<const FileText> files);

// The semantics and the define table of one text; the tree is dropped.
std::pair<Semantics, DefineTable> analyse_text(std::string_view text);

// Inserts the file's top-level definitions and their members. Each list stays
// ordered by file, and within a file by the order of indexing, whatever the
// order in which files are inserted. `keys`, when given, receives the keys.
void index_file(WorkspaceIndex& index, FileId file, const Semantics& semantics, FileKeys* keys);
void index_members(WorkspaceIndex& index, FileId file, const Semantics& semantics,
                   const model::Symbol& container, FileKeys* keys);

// One file's definitions in the order index_file inserts them, apart from
// its semantics: a file analysed on one thread is indexed on another after
// its semantics are freed where they were made. Freed on the indexing
// thread, 5,000 files' semantics took 680 ms of a 1.7 s build on eight
// threads (bench_index, BM_ColdUpdateSynthetic5000).
class FileDefs {
 public:
  FileDefs() = default;
  // The definitions of `semantics`, to be indexed as `file`.
  FileDefs(const Semantics& semantics, FileId file);
  // Does what index_file(index, file, semantics, keys) does; the maps made
  // ahead are moved into the index, so it is done once.
  void insert_into(WorkspaceIndex& index, FileKeys* keys);

 private:
  struct Entry {
    bool member = false;  // else top-level, and the container is empty
    bool first = false;   // the first member of its name in its container (in a whole Run only)
    std::uint32_t container_at = 0, container_size = 0;
    std::uint32_t name_at = 0, name_size = 0;
    TextRange range;
    model::SymbolKind kind = model::SymbolKind::Module;
  };
  // A run of members of one container. When they are all its members (the
  // usual case) they are put in the map the index keeps while the file is
  // analysed: a container the index does not have yet takes the map whole,
  // and the one thread that indexes allocates nothing for its members.
  struct Run {
    std::uint32_t begin = 0, end = 0;  // its entries
    bool whole = false;                // the container's only run; `members` holds them
    DefMap members;
  };
  std::string_view name_of(const Entry& e) const;
  std::string_view container_of(const Entry& e) const;
  void insert_run(WorkspaceIndex& index, Run& run, FileKeys* keys);

  FileId file_{};
  std::string names_;  // every name of the entries, back to back
  std::vector<Entry> entries_;
  std::vector<Run> runs_;                                // every run of members, in entry order
  std::vector<std::pair<std::string, Export>> exports_;  // exporting package and export, in file order
};

// Takes out every definition of `file` indexed under `keys`, dropping the
// names and containers left empty.
void remove_file(WorkspaceIndex& index, FileId file, const FileKeys& keys);

// Gives every definition the id `renumbered[old id]`. The map must keep the
// order of the ids it maps and cover every file left in the lists.
void renumber(WorkspaceIndex& index, std::span<const FileId> renumbered);

}  // namespace vlog_semantic::workspace::edit
