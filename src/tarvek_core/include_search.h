#pragma once

// Where an include directive's file may be found. Tools search in orders of
// their own: most simulators look beside the including file first (for a
// quoted name), then along the include folders; verilator looks along the
// include folders and in the folder it runs from, never beside the including
// file. Every feature asks this one search (the refactorings over the files
// they hold; the include graph, navigation, links and file renames over the
// disk), so that a directive means the same files to all of them.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvek_core::include_search {

// Whether a candidate path, as the search joins it, names a file that can
// be included.
using Exists = std::function<bool(const std::string&)>;

// Where a project's tools look for included files besides the including
// file's folder. Borrowed: the folders must outlive what holds them.
struct Folders {
  std::span<const std::string> include_dirs;     // the build's include folders (`+incdir+`), in order
  std::span<const std::string> working_folders;  // the folders a tool may be run from
};

// Every file that `spelling` (between the directive's quotes, or its angle
// brackets when `angle`) may name for a directive of the file at `includer`
// under one tool or another: each candidate that `exists` accepts,
// normalised lexically, once, in the order most tools search: beside the
// including file (a quoted name of a file with a path), then along the
// include folders, then in the working folders. The first is the file most
// tools take; where there are two or more, tools disagree. An absolute
// spelling names itself alone.
std::vector<std::string> candidates(std::optional<std::string_view> includer, std::string_view spelling,
                                    bool angle, const Folders& folders, const Exists& exists);

// The search of one request: `candidates` under fixed folders, each
// directive form (the including file's folder where it counts, the
// spelling, the brackets) resolved once however many files spell it.
class Search {
 public:
  explicit Search(Folders folders) : folders_(folders) {}

  // As `candidates`; `exists` must answer as it did on the search's earlier
  // calls. Valid while the search lives.
  const std::vector<std::string>& candidates(std::optional<std::string_view> includer,
                                             std::string_view spelling, bool angle, const Exists& exists);

 private:
  Folders folders_;
  std::unordered_map<std::string, std::vector<std::string>> found_;  // by form
};

}  // namespace tarvek_core::include_search
