#pragma once

// Keeps a workspace index up to date across rebuilds: a file whose path and
// text are unchanged since the previous rebuild is not parsed or analysed
// again, yet every rebuild gives exactly the index a cold build would.
// The builder owns the index it hands out; one thread at a time may use it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_semantic/index_edit.h"
#include "vlog_semantic/workspace.h"

namespace vlog_semantic::workspace {

// What one update changed: the keys of every file it took out or analysed,
// so that what is derived from the index can redo just those names. Lists
// may repeat a key.
struct IndexChanges {
  bool all = true;                // no file was kept: everything may have changed, and the lists are empty
  std::vector<std::string> defs;  // top-level names
  std::vector<std::pair<std::string, std::string>> members;  // container, member name
  std::vector<std::string> macros;                           // names of `define and `undef directives
};

// What a caller does with each file an update parses (not those `provided`
// gives): `tokens` gets its tokens (null when it does not lex) while they
// exist, then `tree` its tree. With a pool both run on its threads, several
// files at a time, so each may touch only what belongs to its file, found by
// `id`, the file's id in the updated index (its place in path order).
struct ParseHooks {
  std::function<void(FileId id, const FileText&, const vlog_parser::lexer::TokenList*)> tokens;
  std::function<void(FileId id, const FileText&, const vlog_parser::ast::SourceFile&)> tree;
};

// Gives the semantics of a file the builder must analyse when the caller
// made them already (filling `defines` with the file's define table), or null
// to let the builder parse and analyse the file itself. What it gives must be
// exactly what parse_and_collect and analyze make of the text, and stay valid
// until the update returns. With a pool it runs on the pool's threads, several
// files at a time.
using ProvidedFn = std::function<const Semantics*(const FileText&, DefineTable& defines)>;

class IndexBuilder {
 public:
  // Brings the index to WorkspaceIndex::build(files), analysing only the
  // files whose path is new or whose text differs from the previous call,
  // and runs `hooks` on each of those it parses. With a pool of workers the
  // files are parsed and analysed on its threads, a few per thread at a time,
  // and added to the index in path order, so the index is the same with any
  // number of workers; null or no workers analyse one file at a time on the
  // calling thread. Returns the number of files analysed. Keeps no view of
  // the texts.
  std::size_t update(std::span<const FileText> files, const ParseHooks& hooks = {},
                     const ProvidedFn& provided = {}, support::WorkerPool* pool = nullptr);

  // Whether the index is WorkspaceIndex::build(files) as it stands: the same
  // paths, byte for byte, with the same texts (compared by hash). Hashes only
  // the texts that come without one.
  bool built_from(std::span<const FileText> files) const;

  // Valid until the next update or the builder's end.
  const WorkspaceIndex& index() const { return index_; }
  // Names the index as it stands: unique in the process, and new after every
  // update and for every copy, so that what a caller derived from the index
  // (even pointers into it) is known valid while the stamp is unchanged.
  std::uint64_t stamp() const { return stamp_.value; }
  // What the last update changed; valid until the next update.
  const IndexChanges& changes() const { return changes_; }

 private:
  // What the index needs to take a file out again and to know it unchanged.
  struct FileRecord {
    std::uint64_t hash = 0;
    edit::FileKeys keys;
  };

  struct Analysed;

  void add_file(std::uint32_t id, std::uint64_t hash, Analysed& file);
  void note_keys(const edit::FileKeys& keys, const DefineTable& defines);

  // A process-wide unique number, new on every copy; a move hands it over
  // with the index's storage and leaves the source a new one.
  struct Stamp {
    Stamp() : value(next()) {}
    Stamp(const Stamp&) : value(next()) {}
    Stamp(Stamp&& other) noexcept : value(other.value) { other.value = next(); }
    Stamp& operator=(const Stamp&) {
      value = next();
      return *this;
    }
    Stamp& operator=(Stamp&& other) noexcept {
      value = other.value;
      other.value = next();
      return *this;
    }
    static std::uint64_t next();
    std::uint64_t value;
  };

  WorkspaceIndex index_;
  std::vector<FileRecord> records_;  // index = FileId
  IndexChanges changes_;
  Stamp stamp_;
};

}  // namespace vlog_semantic::workspace
