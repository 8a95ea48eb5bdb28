#pragma once

// Builds workspace indexes from in-memory files and shows their content
// without byte ranges, for tests that check what is indexed rather than where.

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "vlog_semantic/workspace.h"

namespace vlog_semantic::workspace::testing {

// (path, text) pairs; the index keeps no view of them.
using Files = std::vector<std::pair<std::string, std::string>>;

inline std::vector<FileText> views(const Files& files) {
  std::vector<FileText> out;
  for (const auto& [path, text] : files) out.push_back({path, text});
  return out;
}

inline WorkspaceIndex build(const Files& files) { return WorkspaceIndex::build(views(files)); }

// "def NAME KIND FILE" and "member CONTAINER NAME KIND FILE" lines in index order.
inline std::string keys(const WorkspaceIndex& ix) {
  std::string out;
  for (const auto& [name, list] : ix.defs) {
    for (const Def& d : list)
      out += fmt::format("def {} {} {}\n", name, model::outline_word(d.kind), workspace::index(d.file));
  }
  for (const auto& [container, names] : ix.members) {
    for (const auto& [name, list] : names) {
      for (const Def& d : list) {
        out += fmt::format("member {} {} {} {}\n", container, name, model::outline_word(d.kind),
                           workspace::index(d.file));
      }
    }
  }
  return out;
}

}  // namespace vlog_semantic::workspace::testing
