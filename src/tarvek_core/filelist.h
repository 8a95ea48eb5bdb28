#pragma once

// File lists: plain text files naming a project's sources with the
// command-line options `-f` (nested list), `+incdir+`, `+define+` and `-D`,
// `//` and `#` comments and `$VAR` / `${VAR}` environment references.
// Results own their paths and texts; no state is kept, so any thread may read
// a list.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "support/result.h"
#include "tarvek_core/fs.h"

namespace tarvek_core::filelist {

// Where a list names a file.
struct Named {
  std::string list;      // the naming list's path, as warnings show it
  std::size_t line = 0;  // 1-based
  std::string written;   // the name as the list writes it, variables expanded

  friend bool operator==(const Named&, const Named&) = default;
};

// A file a list names that is not there to read. The design the list
// describes compiles it all the same, so what it declares and uses is
// unknown.
struct Missing {
  enum class Why {
    absent,       // no such file (or nested list)
    unreadable,   // there, but no regular file, or reading it failed
    unread_list,  // a `-F` list, whose files are not read
  };
  std::string list;      // the naming list's path, as warnings show it
  std::size_t line = 0;  // 1-based
  std::string written;   // the name as the list writes it, variables expanded
  std::string path;      // where it was looked for: absolute, normalised
  Why why = Why::absent;
  std::string error;  // why it cannot be read, where it is there
  // How many of the files stood before it when it was named: its place in
  // the order the build compiles them.
  std::size_t before = 0;

  friend bool operator==(const Missing&, const Missing&) = default;
};

// The expansion of a file list and all its nested lists.
struct Filelist {
  std::vector<std::string> files;    // absolute, normalised, each once, in order first met
  std::vector<Named> named_at;       // one per file: where it is first named
  std::vector<std::string> incdirs;  // absolute, normalised, in order met, repeats kept
  std::vector<std::pair<std::string, std::optional<std::string>>> defines;  // name, value
  std::vector<std::string> warnings;  // "{list}:{line}: {message}", in order produced
  // Whether an option skipped may define macros (another tool's spelling of
  // a define, a list that is not read): what a macro none of the defines
  // names is, the reader cannot tell.
  bool skipped_defines = false;
  // The files the lists name that are not there, in the order met; each
  // has its warning too, but for a `-F` list's (whose option is warned of).
  std::vector<Missing> missing;
  // Every list read or looked for, the top one first: absolute, normalised.
  std::vector<std::string> lists;
};

// Looks up an environment variable; absent when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

// The process environment; absent for unset variables and values that are
// not valid UTF-8.
std::optional<std::string> process_env(std::string_view name);

// Expands the file list at `path`, relative names resolving against the
// current directory. Fails only when the top list cannot be read as UTF-8 text
// ("{path}: {error}"); every problem inside the lists becomes a warning.
support::Result<Filelist, std::string> read(std::string_view path);

// The state of one expansion.
class Reader {
 public:
  // Nesting below the top list stops at this depth.
  static constexpr std::size_t kMaxDepth = 256;
  // At most this many lists are read in one expansion, the top list included.
  static constexpr std::size_t kMaxLists = 10000;

  // `cwd` is the directory relative paths are taken against.
  Reader(std::string cwd, EnvLookup env);

  // Reads the top list at `path` and expands it; see `read`.
  support::Result<Filelist, std::string> expand(std::string_view path) &&;

  // Adds the entries of one list with the given text; `path` is the list's
  // path as it appears in warnings, and its directory is the base of the
  // list's relative names.
  void filelist(std::string_view path, std::string_view text);

  // Appends "{path}:{line}: {message}" to the warnings.
  void warn(std::string_view path, std::size_t line, std::string_view message);

 private:
  enum class Pending { none, list, unread_list, drop_argument };

  void line(std::string_view base, std::string_view list, std::size_t number, std::string_view text);
  void word(std::string_view base, std::string_view list, std::size_t number, std::string_view word,
            Pending& pending);
  void incdirs(std::string_view base, std::string_view pieces);
  void defines(std::string_view pieces);
  void define(std::string_view def);
  void nested(std::string_view base, std::string_view list, std::size_t line, std::string_view word);
  void source(std::string_view base, std::string_view list, std::size_t line, std::string_view word);
  // Keeps a file named at `list`:`line` as `word` that is not read, at `path`.
  void missing(std::string_view list, std::size_t line, std::string_view word, std::string path,
               Missing::Why why, std::string error);
  std::string expand_env(std::string_view list, std::size_t line, std::string_view word);

  Filelist out_;
  std::string cwd_;
  EnvLookup env_;
  std::unordered_set<std::string> seen_lists_;
  std::unordered_set<fs::FileIdentity, fs::FileIdentityHash> seen_list_files_;
  std::unordered_set<std::string> seen_files_;
  std::size_t depth_ = 0;
  std::size_t lists_read_ = 0;
};

}  // namespace tarvek_core::filelist
