#pragma once

// Keeps a workspace index up to date across rebuilds: a file whose path and
// text are unchanged since the previous rebuild is not parsed or analysed
// again, yet every rebuild gives exactly the index a cold build would.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vlog_semantic/index_edit.h"
#include "vlog_semantic/workspace.h"

namespace vlog_semantic::workspace {

class IndexBuilder {
 public:
  // Brings the index to WorkspaceIndex::build(files), analysing only the
  // files whose path is new or whose text differs from the previous call.
  // Returns the number of files analysed. Keeps no view of the texts.
  std::size_t update(std::span<const FileText> files);

  // Valid until the next update or the builder's end.
  const WorkspaceIndex& index() const { return index_; }

 private:
  // What the index needs to take a file out again and to know it unchanged.
  struct FileRecord {
    std::uint64_t hash = 0;
    edit::FileKeys keys;
  };

  WorkspaceIndex index_;
  std::vector<FileRecord> records_;  // index = FileId
};

}  // namespace vlog_semantic::workspace
