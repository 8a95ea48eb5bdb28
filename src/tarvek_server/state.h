#pragma once

// The project model the server keeps for its lifetime.

#include <cstddef>
#include <string>
#include <vector>

namespace tarvek_server::state {

// Roots of the workspace and, in time, its settings, index and open
// documents. Until sources are collected the index is always empty.
struct Workspace {
  std::vector<std::string> roots;  // paths, in the client's order

  // Rebuilds the workspace index; returns the scope notes of source collection.
  std::vector<std::string> rebuild_index() { return {}; }

  // Files in the index, duplicates removed.
  std::size_t indexed_files() const { return 0; }
};

}  // namespace tarvek_server::state
