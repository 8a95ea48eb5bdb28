#pragma once

// The workspace index as it would stand with a few files' texts replaced,
// without copying the index: the replaced files' definitions come from their
// new models, every other file's from the base index, and a lookup gives the
// very list a rebuilt index would hold. Used to check an edit of a few files
// against a project of thousands.

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_semantic/semantics.h"
#include "vlog_semantic/workspace.h"

namespace vlog_semantic::workspace {

class IndexOverlay {
 public:
  // `base` with each file of `replaced` (a file id of `base` and that file's
  // new model) indexed from its model instead. The base must outlive the
  // overlay and stay unchanged; the models are read here and not kept, side
  // by side on `pool` when one is given.
  IndexOverlay(const WorkspaceIndex& base, std::span<const std::pair<FileId, const Semantics*>> replaced,
               support::WorkerPool* pool = nullptr);

  // The files, unchanged by the replaced texts.
  const WorkspaceIndex& base() const { return *base_; }
  // The definitions of the top-level name, or of the member `name` of
  // `container`, in index order; null when there are none. Valid while the
  // overlay lives.
  const std::vector<Def>* defs(std::string_view name) const;
  const std::vector<Def>* member(std::string_view container, std::string_view name) const;
  // The exports of the package `package`, in index order; null when it has none.
  const std::vector<Export>* exports_of(std::string_view package) const;
  // Calls `each` with every name that the base or a replaced file lists as a
  // member of `container`: some maybe twice, or left with no definitions
  // (member tells). Views valid while the overlay lives.
  template <typename Each>
  void each_member_name(std::string_view container, const Each& each) const {
    for (const WorkspaceIndex* index : {base_, &own_}) {
      const auto it = index->members.find(container);
      if (it == index->members.end()) continue;
      for (const auto& entry : it->second) each(std::string_view(entry.first));
    }
  }

 private:
  const std::vector<Def>* merged(const std::vector<Def>* base, const std::vector<Def>* own,
                                 std::string key) const;
  bool is_replaced(FileId file) const;
  // The list a rebuilt index would hold, from the base's and the replaced files' own.
  template <typename T>
  std::vector<T> merge(const std::vector<T>* base, const std::vector<T>* own) const;
  // Whether the base's list holds entries of a replaced file.
  template <typename T>
  bool stale_in(const std::vector<T>* base) const;

  const WorkspaceIndex* base_;
  WorkspaceIndex own_;         // the replaced files' definitions alone, under their ids
  std::vector<FileId> files_;  // the replaced files, sorted
  // Lists that differ from the base's, made on first lookup; keyed by the
  // name, or by the container and the name joined by a NUL byte.
  mutable std::map<std::string, std::vector<Def>, std::less<>> merged_;
  mutable ExportMap merged_exports_;  // the same for exports, by package
};

}  // namespace vlog_semantic::workspace
