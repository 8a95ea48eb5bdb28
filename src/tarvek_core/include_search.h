#pragma once

// Where an include directive's file may be found. Tools search in orders of
// their own: most simulators look beside the including file first (for a
// quoted name), then along the include folders; verilator looks along the
// include folders and in the folder it runs from, never beside the including
// file. Every feature asks this one search (the refactorings over the files
// they hold; the include graph, navigation, links and file renames over the
// disk), so that a directive means the same files to all of them.

#include <cstdint>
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

// Which folders of a list hold an entry of a given name, from one map of
// names per list kept by whoever knows what the folders hold (their
// listings, or a set of files held in memory): with it a directive costs a
// look-up where a probe of every folder cost time in the count of folders
// (2,000 include folders each holding its own header: seconds per request,
// bench_include_search).
class Index {
 public:
  virtual ~Index() = default;
  // A handle on `folders` (normalised, each once, in search order) for
  // `holding`: an equal list gives the same handle while the index lives.
  virtual std::uint32_t list(std::span<const std::string> folders) = 0;
  // The positions in list `list` of the folders holding an entry `name` (a
  // single path component), ascending; the file there is still to be
  // confirmed by `Exists`. Valid until the index is next asked.
  virtual std::span<const std::uint32_t> holding(std::uint32_t list, std::string_view name) = 0;
};

// The maps of names of the lists an index was asked about: the bookkeeping
// every Index shares.
class NameMaps {
 public:
  // Calls `add(name)` for each entry the folder holds.
  using Names =
      std::function<void(const std::string& folder, const std::function<void(std::string_view)>& add)>;

  std::uint32_t list(std::span<const std::string> folders);
  // As Index::holding; a list's map is made with `names` on its first
  // look-up after `forget`.
  std::span<const std::uint32_t> holding(std::uint32_t list, std::string_view name, const Names& names);
  // Drops the maps (not the lists): what the folders hold changed.
  void forget();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Map {
    std::vector<std::string> folders;
    bool made = false;
    std::unordered_map<std::string, std::vector<std::uint32_t>, Hash, std::equal_to<>> holders;  // by name
  };
  std::vector<Map> maps_;
  std::unordered_map<std::string, std::uint32_t> by_folders_;  // the folders joined by NUL
};

// An Index over files held in memory, by their normalised paths.
class HeldFiles final : public Index {
 public:
  void add(std::string_view normal_path);
  std::uint32_t list(std::span<const std::string> folders) override { return maps_.list(folders); }
  std::span<const std::uint32_t> holding(std::uint32_t list, std::string_view name) override;

 private:
  std::unordered_map<std::string, std::vector<std::string>> names_;  // by folder (`.` for the current one)
  NameMaps maps_;
};

// The search of one request: `candidates` under fixed folders, each
// directive form (the including file's folder where it counts, the
// spelling, the brackets) resolved once however many files spell it. With
// an index, the folders holding a name are looked up in it rather than
// probed one by one.
class Search {
 public:
  // `index`, when given, must outlive the search and know the files
  // `exists` accepts (it may know more).
  explicit Search(Folders folders, Index* index = nullptr) : folders_(folders), index_(index) {}

  // As `candidates`; `exists` must answer as it did on the search's earlier
  // calls. Valid while the search lives.
  const std::vector<std::string>& candidates(std::optional<std::string_view> includer,
                                             std::string_view spelling, bool angle, const Exists& exists);

 private:
  // The search's folders joined with one subfolder of a spelling,
  // normalised and each once, as a list of the index.
  struct Below {
    std::vector<std::string> folders;
    std::uint32_t list = 0;
  };
  const Below& below(const std::string& sub);
  std::vector<std::string> looked_up(std::optional<std::string_view> includer, std::string_view spelling,
                                     bool angle, const Exists& exists);

  Folders folders_;
  Index* index_ = nullptr;
  std::unordered_map<std::string, Below> below_;                     // by subfolder as spelled
  std::unordered_map<std::string, std::vector<std::string>> found_;  // by form
};

// What the searches cost since the process started: the candidate paths
// asked of `Exists`, and the paths compared keeping each candidate once.
// Read by tests and benchmarks; any thread.
struct Counts {
  std::uint64_t probes = 0;
  std::uint64_t compared = 0;
};
Counts counts();

}  // namespace tarvek_core::include_search
