#pragma once

// The directory walk that finds a project's Verilog sources when it has no
// file list: every `.v`, `.sv`, `.vh` and `.svh` file under the roots, minus
// what the `exclude` patterns and the `.gitignore` files rule out.
// The walk owns its results and keeps no state between walks; any thread may
// walk, and what it sees is what the disk held while it ran.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tarvek_core/discovery.h"
#include "tarvek_core/fs.h"

namespace tarvek_core::walk {

// One pattern line of a `.gitignore` file.
struct Rule {
  std::string pattern;    // without a leading `!`, a trailing `/`, then a leading `/`
  bool negated = false;   // the line began with `!`
  bool dir_only = false;  // the line ended with `/`
  bool anchored = false;  // the pattern held a `/`: matched against the relative path
  bool operator==(const Rule&) const = default;
};

// The rules of one `.gitignore` file.
struct Ignore {
  std::vector<Rule> rules;  // in file order
  std::size_t depth = 0;    // directory names between the walk's root and the file's directory
};

// The rules of a `.gitignore` text, in file order.
std::vector<Rule> parse_ignore(std::string_view text);

// True when `name` matches the one-component `pattern`, where `*` matches any
// run of bytes and every other byte only itself.
bool match_component(std::string_view pattern, std::string_view name);

// True when the last components of `path` match the non-empty `/`-separated
// pieces of `pattern`, one for one (so `gen/*.sv` matches `/x/gen/a.sv`).
bool excluded_by(std::string_view pattern, std::string_view path);

// Something the walk could not read; it went on without it.
struct Problem {
  enum class Kind { folder, ignore_file };
  Kind kind = Kind::folder;  // a directory that could not be listed, or a `.gitignore`
  std::string path;
  std::string error;  // the system's error text
  bool operator==(const Problem&) const = default;
};

// "{path}: {error}".
std::string describe(const Problem& problem);

// Whether a change to an entry named `name` in a walked directory, or in
// one above a root, can change what a walk finds: a directory, a source, a
// `.gitignore`, a configuration file, or a `.git`, which ends the search for
// the configuration.
bool affects_walk(std::string_view name, bool is_dir);

// The walk of one root.
class Walk {
 public:
  // `exclude`, `files` and `problems` (and `dirs`, when given) must outlive
  // the walk; found files, what could not be read and the directories listed
  // are appended to them.
  Walk(const std::vector<std::string>& exclude, std::vector<std::string>& files,
       std::vector<Problem>& problems, std::vector<std::string>* dirs = nullptr);

  // Walks `dir` and everything below it, directories expanded in place and
  // entries in byte order of their names. A directory that cannot be listed
  // or a `.gitignore` that cannot be read is reported and skipped, and the
  // walk goes on. Symbolic links to directories are followed once the tree
  // of real directories is done, each under its own path and in the order
  // met, and only into directories not entered before: a folder under `dir`
  // is always walked under its real path, and cycles end.
  void dir(std::string_view dir);

 private:
  struct Frame;
  struct Link;

  // Walks the frames on `stack` to the end, deferring links to `links`.
  void drain(std::vector<Frame>& stack, std::vector<Link>& links);
  // Pushes a frame for `dir` unless it cannot be listed or was entered before.
  bool enter(std::string dir, bool named, std::vector<Frame>& stack);
  void leave(std::vector<Frame>& stack);
  bool is_excluded(std::string_view path) const;
  bool is_ignored(bool is_dir) const;

  std::vector<Ignore> ignores_;
  std::vector<std::string> names_;
  const std::vector<std::string>& exclude_;
  std::vector<std::string>& files_;
  std::vector<Problem>& problems_;
  std::vector<std::string>* dirs_;
  std::unordered_set<fs::FileIdentity, fs::FileIdentityHash> entered_;
};

struct Sources {
  std::vector<std::string> files;  // sorted by path, each once
  std::vector<Problem> problems;   // what the walks could not read, in walk order
  std::vector<std::string> dirs;   // every directory the walks listed, in walk order
  // Configuration files that could not be read or parsed, so their exclude
  // patterns were not used: "{path}: {error}" or "{path}:{line}: {message}",
  // each once, in the order met.
  std::vector<std::string> config_errors;
};

// The Verilog sources under `roots`: each root directory is walked with the
// `exclude` of the configuration governing it (from `discovery`) followed by
// `extra_exclude`; a root that is a regular file is taken whatever its
// extension; roots that are neither, or whose path is not UTF-8, are passed
// over. Relative roots are taken against the discovery's base.
Sources collect_sources(const std::vector<std::string>& roots, const std::vector<std::string>& extra_exclude,
                        config::Discovery& discovery);

}  // namespace tarvek_core::walk
